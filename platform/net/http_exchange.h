#pragma once

#include "platform/net/certificate_candidate.h"
#include "platform/net/http_answer.h"
#include "platform/net/tls_settings.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvokin::net {

// One blocking HTTP/1.1 exchange over libcurl, the common ground of the REST and the HTTP
// clients. It returns when the last answer has arrived or a time-out has expired, and runs every
// callback on the calling thread.
//
// Failures throw NetError with libcurl's or this layer's description (no prefix). An exception
// thrown by `chooseCertificate` stops the handshake and is thrown again as it was.
struct HttpExchange {
    // Given the candidates of the personal store that the server's authorities allow, returns the
    // index of the one to present, or -1 for none. Called only when the server asks for a client
    // certificate and at least one candidate exists.
    using CertificateChoice = std::function<int(const CertificateList &)>;

    std::string method = "GET";
    std::string address;
    // Sent as given, in this order.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent with any method when present.
    std::optional<std::string> body;
    int connectTimeoutMs = 30000;
    // The longest wait for the next bytes of the answer once connected; 0: no limit.
    int readTimeoutMs = 30000;
    bool followRedirects = true;
    TlsSettings tls;
    CertificateChoice chooseCertificate;

    HttpAnswer perform() const;
};

} // namespace tarvokin::net
