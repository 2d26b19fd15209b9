#pragma once

#include "platform/net/certificate_candidate.h"
#include "platform/net/http_session.h"
#include "platform/net/tls_settings.h"

#include <functional>
#include <string>

namespace tarvokin::net {

class RestRequest;

// The connection side of REST requests: base address, user agent, client content type, time-outs,
// TLS and the client-certificate choice. Settings stay until changed; any number of requests may
// use one client, one at a time.
class RestClient {
public:
    // Asked when a server wants a client certificate and the personal store has candidates that
    // its authorities allow; `index` comes in as -1, and a value from 0 up makes the client present
    // that candidate. An exception stops the exchange.
    using NeedClientCertificate =
        std::function<void(RestClient &sender, RestRequest &request, const CertificateList &certificates, int &index)>;

    static constexpr int defaultTimeoutMs = 30000;
    static constexpr const char *defaultUserAgent = "Tarvokin RestClient/1.0";

    explicit RestClient(std::string baseUrl = {});

    const std::string &baseUrl() const { return baseUrl_; }
    void setBaseUrl(std::string address) { baseUrl_ = std::move(address); }
    // Sent as the Content-Type of a body that names no media type of its own.
    const std::string &contentType() const { return contentType_; }
    void setContentType(std::string type) { contentType_ = std::move(type); }
    const std::string &userAgent() const { return userAgent_; }
    void setUserAgent(std::string agent) { userAgent_ = std::move(agent); }
    // Milliseconds: to set up the connection, TLS included; and of silence while the answer is
    // awaited or read.
    int connectTimeout() const { return connectTimeout_; }
    void setConnectTimeout(int ms) { connectTimeout_ = ms; }
    int readTimeout() const { return readTimeout_; }
    void setReadTimeout(int ms) { readTimeout_ = ms; }
    // The longest a whole exchange may take, redirects included: the one set, else ten times the
    // read time-out (none when the read time-out is 0). Ends an answer that trickles in forever.
    int exchangeDeadline() const;
    // 0: derive it from the read time-out again.
    void setExchangeDeadline(int ms) { exchangeDeadline_ = ms; }
    // Bytes an answer's body may hold at most (HttpExchange::defaultMaxBodyBytes by default).
    long long maxBodyBytes() const { return maxBodyBytes_; }
    void setMaxBodyBytes(long long bytes) { maxBodyBytes_ = bytes; }
    bool followRedirects() const { return followRedirects_; }
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }

    const TlsSettings &tls() const { return tls_; }
    void setTls(TlsSettings settings) { tls_ = std::move(settings); }
    const NeedClientCertificate &onNeedClientCertificate() const { return needClientCertificate_; }
    void setOnNeedClientCertificate(NeedClientCertificate handler) { needClientCertificate_ = std::move(handler); }

    // The connections kept open between this client's requests.
    HttpSession &session() { return session_; }

    // Back to the defaults: no base address and no content type, the default user agent,
    // redirects followed, both time-outs 30000 ms, the derived deadline and the default body cap.
    // The TLS settings and the certificate handler stay.
    void resetToDefaults();

private:
    std::string baseUrl_;
    std::string contentType_;
    std::string userAgent_ = defaultUserAgent;
    int connectTimeout_ = defaultTimeoutMs;
    int readTimeout_ = defaultTimeoutMs;
    int exchangeDeadline_ = 0;
    long long maxBodyBytes_;
    bool followRedirects_ = true;
    TlsSettings tls_;
    NeedClientCertificate needClientCertificate_;
    HttpSession session_;
};

} // namespace tarvokin::net
