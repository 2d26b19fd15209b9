#pragma once

#include "platform/net/certificate_candidate.h"
#include "platform/net/http_answer.h"
#include "platform/net/http_session.h"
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
// The status comes from libcurl and the final answer's status line only; a code outside 100-599
// is a failure. Redirects (at most 10) are followed only to the scheme the address has: https to
// https, http to http; a redirected POST keeps its method and body, whatever the 3xx code.
//
// Failures throw NetError with libcurl's or this layer's description (no prefix): among them a
// header holding CR or LF (refused before anything is sent), an answer that takes longer than
// the deadline in all, and a body larger than the cap. An exception thrown by `chooseCertificate`
// stops the handshake and is thrown again as it was.
struct HttpExchange {
    // The whole-exchange deadline that clients derive from their read time-out, as a multiple.
    static constexpr int deadlineFactor = 10;
    // The largest body an answer may carry: well above ANAF's 10 MB upload limit and any answer
    // of its services.
    static constexpr long long defaultMaxBodyBytes = 64LL * 1024 * 1024;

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
    // The longest the whole exchange may take, from the start to the last byte of the last
    // answer, redirects included; 0: no limit.
    int deadlineMs = 0;
    // Bytes; an answer whose body grows past this fails.
    long long maxBodyBytes = defaultMaxBodyBytes;
    bool followRedirects = true;
    TlsSettings tls;
    CertificateChoice chooseCertificate;

    // Over the session's kept connections (see HttpSession).
    HttpAnswer perform(HttpSession &session) const;
};

} // namespace tarvokin::net
