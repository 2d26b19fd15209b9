#include "platform/net/net_http_request.h"

#include "platform/net/http_exchange.h"
#include "platform/net/net_http_client.h"

#include <iterator>

namespace tarvokin::net {

NetHttpResponse NetHttpRequest::post(const std::string &url, std::istream &source)
{
    return post(url, std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()));
}

NetHttpResponse NetHttpRequest::post(const std::string &url, std::string body)
{
    HttpExchange exchange;
    exchange.method = "POST";
    exchange.address = url;
    // An empty agent must not let libcurl put in one of its own: "User-Agent;" sends it empty.
    exchange.headers.emplace_back("User-Agent", client_->userAgent());
    if (!client_->contentType().empty())
        exchange.headers.emplace_back("Content-Type", client_->contentType());
    exchange.body = std::move(body);
    exchange.connectTimeoutMs = client_->connectTimeout();
    exchange.readTimeoutMs = client_->readTimeout();
    exchange.deadlineMs = client_->exchangeDeadline();
    exchange.maxBodyBytes = client_->maxBodyBytes();
    exchange.tls = client_->tls();
    if (client_->onNeedClientCertificate()) {
        exchange.chooseCertificate = [this](const CertificateList &certificates) {
            int index = -1;
            client_->onNeedClientCertificate()(*client_, *this, certificates, index);
            return index;
        };
    }
    return NetHttpResponse(exchange.perform(client_->session()));
}

} // namespace tarvokin::net
