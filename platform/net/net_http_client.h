#pragma once

#include "platform/net/certificate_candidate.h"
#include "platform/net/http_exchange.h"
#include "platform/net/http_session.h"
#include "platform/net/tls_settings.h"

#include <functional>
#include <string>

namespace tarvokin::net {

class NetHttpRequest;

// The plain HTTP client: user agent, content type, time-outs, TLS and the client-certificate
// choice, all staying on the client for every later request. Any answer, whatever its status, is
// returned; only a failed exchange raises (NetError, or the certificate handler's own exception
// as it was thrown).
class NetHttpClient {
public:
    // As RestClient's: `index` comes in as -1; from 0 up the client presents that candidate.
    using NeedClientCertificate = std::function<void(NetHttpClient &sender, NetHttpRequest &request,
                                                     const CertificateList &certificates, int &index)>;

    static constexpr const char *defaultUserAgent = "Tarvokin NetHttpClient/1.0";
    static constexpr int defaultConnectTimeoutMs = 60000;
    static constexpr int defaultReadTimeoutMs = 60000;

    // Empty: no User-Agent header.
    const std::string &userAgent() const { return userAgent_; }
    void setUserAgent(std::string agent) { userAgent_ = std::move(agent); }
    // Sent as the Content-Type of every posted body.
    const std::string &contentType() const { return contentType_; }
    void setContentType(std::string type) { contentType_ = std::move(type); }
    int connectTimeout() const { return connectTimeout_; }
    void setConnectTimeout(int ms) { connectTimeout_ = ms; }
    int readTimeout() const { return readTimeout_; }
    void setReadTimeout(int ms) { readTimeout_ = ms; }

    // As RestClient's: the one set, else ten times the read time-out; 0 derives it again.
    int exchangeDeadline() const
    {
        return exchangeDeadline_ > 0 ? exchangeDeadline_ : HttpExchange::deadlineFactor * readTimeout_;
    }
    void setExchangeDeadline(int ms) { exchangeDeadline_ = ms; }
    // Bytes an answer's body may hold at most.
    long long maxBodyBytes() const { return maxBodyBytes_; }
    void setMaxBodyBytes(long long bytes) { maxBodyBytes_ = bytes; }

    const TlsSettings &tls() const { return tls_; }
    void setTls(TlsSettings settings) { tls_ = std::move(settings); }
    const NeedClientCertificate &onNeedClientCertificate() const { return needClientCertificate_; }
    void setOnNeedClientCertificate(NeedClientCertificate handler) { needClientCertificate_ = std::move(handler); }

    // The connections kept open between this client's requests.
    HttpSession &session() { return session_; }

private:
    std::string userAgent_ = defaultUserAgent;
    std::string contentType_;
    int connectTimeout_ = defaultConnectTimeoutMs;
    int readTimeout_ = defaultReadTimeoutMs;
    int exchangeDeadline_ = 0;
    long long maxBodyBytes_ = HttpExchange::defaultMaxBodyBytes;
    TlsSettings tls_;
    NeedClientCertificate needClientCertificate_;
    HttpSession session_;
};

} // namespace tarvokin::net
