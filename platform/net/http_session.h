#pragma once

#include "platform/net/curl_owners.h"
#include "platform/net/tls_settings.h"

#include <filesystem>
#include <string>

namespace tarvokin::net {

// What one client keeps between its exchanges: a libcurl handle whose connections stay open to
// the hosts it has talked to, with their TLS sessions and the trusted store that libcurl built
// from the CA file. Each exchange resets every option of the handle and sets its own; what it
// leaves behind is only the open connections and the parsed store, never a setting, a header or
// a cookie.
//
// The handle and everything it holds are dropped, so that the next exchange connects afresh,
// when the TLS settings differ from those of the previous exchange or the CA file has been
// written since, and after an exchange in which a server asked for a client certificate: each
// such request gets its own handshake and its own choice of certificate.
//
// A copy starts with no connection of its own. One exchange at a time.
class HttpSession {
public:
    HttpSession() = default;
    HttpSession(const HttpSession &) {}
    HttpSession &operator=(const HttpSession &other)
    {
        if (this != &other)
            close();
        return *this;
    }

    // TCP connections opened by this session's exchanges so far, redirects included.
    long connectionsOpened() const { return connectionsOpened_; }
    // Drops the handle with its connections.
    void close();

    // What the TLS callbacks of the exchange under way share with it; null between exchanges.
    void *underWay = nullptr;

private:
    friend struct HttpExchange;

    // The handle for an exchange with these settings, its options at their defaults.
    CURL *handleFor(const TlsSettings &tls);
    void finished(CURL *handle, bool certificateAsked);

    CurlEasyPtr easy_;
    TlsSettings tls_;
    std::filesystem::file_time_type caWritten_{};
    long connectionsOpened_ = 0;
};

} // namespace tarvokin::net
