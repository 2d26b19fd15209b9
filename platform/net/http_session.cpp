#include "platform/net/http_session.h"

#include "platform/net/net_error.h"

#include <mutex>
#include <system_error>

namespace tarvokin::net {

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw NetError("libcurl cannot be initialised");
    });
}

// When the CA file was last written; the epoch's start for the system's bundle or a file that
// cannot be read (the handshake reports that one).
std::filesystem::file_time_type writtenAt(const std::filesystem::path &file)
{
    std::error_code ignored;
    if (file.empty())
        return {};
    auto when = std::filesystem::last_write_time(file, ignored);
    return ignored ? std::filesystem::file_time_type{} : when;
}

} // namespace

void HttpSession::close()
{
    easy_.reset();
}

CURL *HttpSession::handleFor(const TlsSettings &tls)
{
    initialiseCurlOnce();
    auto caWritten = writtenAt(tls.caFile);
    if (easy_ && (!(tls == tls_) || caWritten != caWritten_))
        easy_.reset();
    if (!easy_) {
        easy_.reset(curl_easy_init());
        if (!easy_)
            throw NetError("libcurl cannot start a transfer");
        tls_ = tls;
        caWritten_ = caWritten;
    }
    curl_easy_reset(easy_.get());
    return easy_.get();
}

void HttpSession::finished(CURL *handle, bool certificateAsked)
{
    long opened = 0;
    if (curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK)
        connectionsOpened_ += opened;
    underWay = nullptr;
    // The exchange's buffers, headers and callbacks die with it: the handle must not point at them.
    // The list of cookie files that turned the cookie engine on is not freed by a reset: clear it
    // (and the exchange's cookies with it) first, or every exchange would leave its entry behind.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(handle);
    if (certificateAsked)
        easy_.reset();
}

} // namespace tarvokin::net
