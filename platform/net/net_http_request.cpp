#include "platform/net/net_http_request.h"

#include "platform/net/client_exchange.h"
#include "platform/net/net_http_client.h"

#include <iterator>

namespace tarvokin::net {

NetHttpResponse NetHttpRequest::post(const std::string &url, std::istream &source)
{
    return post(url, std::string(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()));
}

NetHttpResponse NetHttpRequest::post(const std::string &url, std::string body)
{
    HttpExchange exchange = clientExchange(*client_, *this, "POST", url);
    // An empty agent must not let libcurl put in one of its own: "User-Agent;" sends it empty.
    exchange.headers.emplace_back("User-Agent", client_->userAgent());
    if (!client_->contentType().empty())
        exchange.headers.emplace_back("Content-Type", client_->contentType());
    exchange.body = std::move(body);
    return NetHttpResponse(exchange.perform(client_->session()));
}

} // namespace tarvokin::net
