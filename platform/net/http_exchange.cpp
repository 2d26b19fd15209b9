#include "platform/net/http_exchange.h"

#include "common/text.h"
#include "platform/net/certificate_store.h"
#include "platform/net/curl_owners.h"
#include "platform/net/header_lines.h"
#include "platform/net/net_error.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <exception>

namespace tarvokin::net {

namespace {

using Clock = std::chrono::steady_clock;

// What the callbacks of one transfer share.
struct Transfer {
    const HttpExchange *exchange = nullptr;
    CURL *handle = nullptr;
    HttpAnswer answer;
    std::exception_ptr certificateFailure;
    // A server asked for a client certificate during this exchange.
    bool certificateAsked = false;
    bool connected = false;
    Clock::time_point started = Clock::now();
    Clock::time_point lastActivity = Clock::now();
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    bool readTimedOut = false;
    bool deadlinePassed = false;
    HeaderLines headerLines;
    // Why a callback stopped the transfer, when it did: the error to report.
    std::string refusal;
};

std::size_t onHeader(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    std::size_t length = size * count;
    transfer.lastActivity = Clock::now();
    std::string refusal = readHeaderLine(transfer.headerLines, transfer.answer, std::string_view(data, length));
    if (refusal.empty())
        return length;
    transfer.refusal = std::move(refusal);
    return 0;
}

std::size_t onBody(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &transfer = *static_cast<Transfer *>(user);
    std::size_t length = size * count;
    transfer.lastActivity = Clock::now();
    long long limit = transfer.exchange->maxBodyBytes;
    if (limit > 0 && static_cast<long long>(transfer.answer.body.size() + length) > limit) {
        transfer.refusal = "the answer's body is larger than " + std::to_string(limit) + " bytes, which is refused";
        return 0;
    }
    transfer.answer.body.append(data, length);
    return length;
}

// libcurl has no read time-out of its own: the progress callback, called at least once a second,
// measures the silence since the last bytes once the connection stands (the connect time-out
// covers the way there), and the time since the start against the whole-exchange deadline.
int onProgress(void *user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto &transfer = *static_cast<Transfer *>(user);
    Clock::time_point now = Clock::now();
    if (!transfer.connected) {
        curl_off_t ready = 0;
        curl_easy_getinfo(transfer.handle, CURLINFO_PRETRANSFER_TIME_T, &ready);
        if (ready <= 0)
            return 0;
        transfer.connected = true;
        transfer.lastActivity = now;
    }
    if (downloaded != transfer.downloaded || uploaded != transfer.uploaded) {
        transfer.downloaded = downloaded;
        transfer.uploaded = uploaded;
        transfer.lastActivity = now;
    }
    int limit = transfer.exchange->readTimeoutMs;
    if (limit > 0 && now - transfer.lastActivity > std::chrono::milliseconds(limit)) {
        transfer.readTimedOut = true;
        return 1;
    }
    // The read time-out measures silence only: a trickle of bytes would keep it from ever firing.
    int deadline = transfer.exchange->deadlineMs;
    if (deadline > 0 && now - transfer.started > std::chrono::milliseconds(deadline)) {
        transfer.deadlinePassed = true;
        return 1;
    }
    return 0;
}

// OpenSSL's certificate callback: on a client it runs when the server sends a certificate
// request, before the client answers with its certificate. Returning 0 aborts the handshake.
// `user` is the session: a kept connection may outlive the exchange that opened it, and a server
// may ask again on it later, during another exchange or none.
int onCertificateRequest(SSL *ssl, void *user)
{
    auto *current = static_cast<Transfer *>(static_cast<HttpSession *>(user)->underWay);
    if (!current)
        return 0;
    auto &transfer = *current;
    transfer.certificateAsked = true;
    try {
        const HttpExchange &exchange = *transfer.exchange;
        std::vector<StoredCertificate> stored =
            CertificateStore(exchange.tls.certificateFolder, exchange.tls.pkcs12Password).certificates();
        const STACK_OF(X509_NAME) *authorities = SSL_get_client_CA_list(ssl);
        std::vector<const StoredCertificate *> offered;
        CertificateList candidates;
        for (const StoredCertificate &certificate : stored) {
            if (certificate.leadsTo(authorities)) {
                offered.push_back(&certificate);
                candidates.push_back(certificate.candidate());
            }
        }
        if (offered.empty())
            return 1;
        int index = exchange.chooseCertificate(candidates);
        if (index < 0 || index >= static_cast<int>(offered.size()))
            return 1;
        const StoredCertificate &chosen = *offered[static_cast<std::size_t>(index)];
        if (SSL_use_certificate(ssl, chosen.certificate()) != 1 || SSL_use_PrivateKey(ssl, chosen.key()) != 1)
            throw NetError("the client certificate " + chosen.name() + " cannot be presented");
        for (const X509Ptr &link : chosen.chain())
            SSL_add1_chain_cert(ssl, link.get());
        return 1;
    } catch (...) {
        transfer.certificateFailure = std::current_exception();
        return 0;
    }
}

// Runs for each new connection, within the exchange that opens it; `user` is the session.
CURLcode onSslContext(CURL *, void *context, void *user)
{
    auto *ssl = static_cast<SSL_CTX *>(context);
    auto &session = *static_cast<HttpSession *>(user);
    auto &transfer = *static_cast<Transfer *>(session.underWay);
    SSL_CTX_set_min_proto_version(ssl, TLS1_2_VERSION);
    if (transfer.exchange->chooseCertificate)
        SSL_CTX_set_cert_cb(ssl, onCertificateRequest, user);
    return CURLE_OK;
}

void check(CURLcode code, const char *what)
{
    if (code != CURLE_OK)
        throw NetError(std::string("libcurl refused ") + what + ": " + curl_easy_strerror(code));
}

// A CR or LF in a header would end it and put another on the wire; a NUL would cut it short. The
// message names the header but never shows its value, which may be a token.
void refuseBrokenHeaders(const std::vector<std::pair<std::string, std::string>> &headers)
{
    static const std::string breaks("\r\n\0", 3);
    for (const auto &[name, value] : headers) {
        if (name.find_first_of(breaks) == std::string::npos && value.find_first_of(breaks) == std::string::npos)
            continue;
        throw NetError("the header \"" + name.substr(0, name.find_first_of(breaks)) +
                       "\" holds a line break (CR or LF) or a NUL character; the request was not sent");
    }
}

} // namespace

HttpAnswer HttpExchange::perform(HttpSession &session) const
{
    refuseBrokenHeaders(headers);
    CURL *h = session.handleFor(tls);

    Transfer transfer;
    transfer.exchange = this;
    transfer.handle = h;
    transfer.headerLines.address = address;
    transfer.headerLines.followRedirects = followRedirects;
    char errorText[CURL_ERROR_SIZE] = {};
    session.underWay = &transfer;
    struct Finish {
        HttpSession &session;
        CURL *handle;
        const Transfer &transfer;
        ~Finish() { session.finished(handle, transfer.certificateAsked); }
    } finish{session, h, transfer};

    CurlSlistPtr headerList;
    auto addHeader = [&](const std::string &line) {
        curl_slist *grown = curl_slist_append(headerList.get(), line.c_str());
        if (!grown)
            throw NetError("out of memory for the request's headers");
        (void)headerList.release();
        headerList.reset(grown);
    };
    for (const auto &[name, value] : headers)
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    // No "Expect: 100-continue" round trip before a body.
    addHeader("Expect:");

    check(curl_easy_setopt(h, CURLOPT_URL, address.c_str()), "the address");
    check(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText), "the error buffer");
    check(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L), "no signals");
    check(curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)), "HTTP/1.1");
    // Direct connections only: proxies named by the environment do not apply.
    check(curl_easy_setopt(h, CURLOPT_PROXY, ""), "the proxy");
    // Cookies set along a chain of redirects go back with its later requests; those of earlier
    // exchanges, which the kept handle still holds, do not.
    check(curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""), "cookies");
    check(curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL"), "cookies");
    check(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L), "redirects");
    check(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L), "the redirect limit");
    // libcurl sends a request again when a kept connection turns out closed before any answer
    // came. A request that may change something at the server (an upload, a token) goes over a
    // connection of its own, so that it is never sent twice.
    if (method != "GET" && method != "HEAD")
        check(curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L), "a new connection");
    // The header reader refuses a redirect to another scheme with a clear message; libcurl's own
    // limit stands behind it. A POST stays a POST with its body on 301, 302 and 303 too.
    const std::string scheme = schemeOf(address) == "http" ? "http" : "https";
    check(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str()), "the redirect schemes");
    check(curl_easy_setopt(h, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL)), "POST redirects");
    if (maxBodyBytes > 0)
        check(curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes)), "the body cap");
    check(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs)), "the connect time-out");
    check(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get()), "the headers");

    if (method == "GET" && !body) {
        check(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L), "GET");
    } else if (method == "HEAD") {
        check(curl_easy_setopt(h, CURLOPT_NOBODY, 1L), "HEAD");
    } else {
        if (method == "POST")
            check(curl_easy_setopt(h, CURLOPT_POST, 1L), "POST");
        else
            check(curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str()), "the method");
        static const char nothing[] = "";
        const char *data = body ? body->data() : nothing;
        curl_off_t size = body ? static_cast<curl_off_t>(body->size()) : 0;
        if (body || method == "POST") {
            check(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, size), "the body's size");
            check(curl_easy_setopt(h, CURLOPT_POSTFIELDS, data), "the body");
        }
    }

    check(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader), "the header reader");
    check(curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer), "the header reader");
    check(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody), "the body reader");
    check(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer), "the body reader");
    check(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L), "progress");
    check(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress), "the read time-out");
    check(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer), "the read time-out");

    // TLS 1.2 or 1.3 only, the server always verified.
    check(curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)), "TLS 1.2 and up");
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L), "peer verification");
    check(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L), "host verification");
    if (!tls.caFile.empty())
        check(curl_easy_setopt(h, CURLOPT_CAINFO, tls.caFile.c_str()), "the CA file");
    // Also for a plain http address: a redirect may lead to https.
    check(curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext), "the TLS context hook");
    check(curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &session), "the TLS context hook");

    CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        if (transfer.certificateFailure) {
            ERR_clear_error();
            std::rethrow_exception(transfer.certificateFailure);
        }
        if (!transfer.refusal.empty())
            throw NetError(transfer.refusal);
        if (transfer.readTimedOut)
            throw NetError("no answer within the read time-out of " + std::to_string(readTimeoutMs) + " ms");
        if (transfer.deadlinePassed)
            throw NetError("the answer did not arrive in full within the deadline of " + std::to_string(deadlineMs) +
                           " ms");
        if (result == CURLE_FILESIZE_EXCEEDED)
            throw NetError("the answer's body is larger than " + std::to_string(maxBodyBytes) +
                           " bytes, which is refused");
        std::string description = errorText[0] ? std::string(trim(errorText)) : curl_easy_strerror(result);
        throw NetError(description);
    }
    // libcurl's code is the status; the status line read above lends only its reason phrase, and
    // only when it is the final answer's line (it carries the same code).
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    if (code < 100 || code > 599)
        throw NetError("the answer carries no valid status code (" + std::to_string(code) + "): " +
                       transfer.answer.statusLine.substr(0, 100));
    if (transfer.answer.statusCode != code) {
        transfer.answer.statusCode = static_cast<int>(code);
        transfer.answer.statusText.clear();
        transfer.answer.statusLine = "HTTP/1.1 " + std::to_string(code);
    }
    char *last = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last)
        transfer.answer.finalAddress = last;
    return std::move(transfer.answer);
}

} // namespace tarvokin::net
