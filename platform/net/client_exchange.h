#pragma once

#include "platform/net/http_exchange.h"

#include <string>

namespace tarvokin::net {

// The exchange a request of the REST or the plain HTTP client starts from: its method and
// address, and what the client sets for all of its requests (time-outs, deadline, body cap, TLS
// and the client-certificate handler). The request adds its headers and body.
//
// `Client` is RestClient or NetHttpClient; `request` is what the client's certificate handler is
// given, and must outlive the exchange.
template <typename Client, typename Request>
HttpExchange clientExchange(Client &client, Request &request, std::string method, std::string address)
{
    HttpExchange exchange;
    exchange.method = std::move(method);
    exchange.address = std::move(address);
    exchange.connectTimeoutMs = client.connectTimeout();
    exchange.readTimeoutMs = client.readTimeout();
    exchange.deadlineMs = client.exchangeDeadline();
    exchange.maxBodyBytes = client.maxBodyBytes();
    exchange.tls = client.tls();
    if (client.onNeedClientCertificate()) {
        exchange.chooseCertificate = [&client, &request](const CertificateList &certificates) {
            int index = -1;
            client.onNeedClientCertificate()(client, request, certificates, index);
            return index;
        };
    }
    return exchange;
}

} // namespace tarvokin::net
