#pragma once

#include "platform/net/certificate_candidate.h"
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

    const TlsSettings &tls() const { return tls_; }
    void setTls(TlsSettings settings) { tls_ = std::move(settings); }
    const NeedClientCertificate &onNeedClientCertificate() const { return needClientCertificate_; }
    void setOnNeedClientCertificate(NeedClientCertificate handler) { needClientCertificate_ = std::move(handler); }

private:
    std::string userAgent_ = defaultUserAgent;
    std::string contentType_;
    int connectTimeout_ = defaultConnectTimeoutMs;
    int readTimeout_ = defaultReadTimeoutMs;
    TlsSettings tls_;
    NeedClientCertificate needClientCertificate_;
};

} // namespace tarvokin::net
