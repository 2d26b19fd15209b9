#pragma once

#include "platform/net/http_answer.h"

#include <optional>
#include <string>

namespace tarvokin::net {

// The answer to the last request executed with this response.
class RestResponse {
public:
    int statusCode() const { return answer_.statusCode; }
    const std::string &statusText() const { return answer_.statusText; }
    // "HTTP/1.1 200 OK".
    const std::string &statusLine() const { return answer_.statusLine; }
    // The body as UTF-8 text: decoded by the charset the answer names, else taken as UTF-8.
    // Decoded when first asked for, so that a binary download is not held twice.
    const std::string &content() const;
    // The Content-Type value without its parameters ("application/json").
    const std::string &contentType() const { return contentType_; }
    // The charset the answer names, or empty.
    const std::string &contentEncoding() const { return charset_; }
    // The body's bytes as they came.
    const std::string &rawBytes() const { return answer_.body; }
    // The first header of that name, compared ignoring case; empty when there is none.
    std::string header(std::string_view name) const { return answer_.header(name); }
    // The address that answered, after redirects.
    const std::string &fullRequestUri() const { return answer_.finalAddress; }

    // Takes a new answer (the request does this).
    void take(HttpAnswer answer);
    // Empties the response.
    void resetToDefaults();

private:
    HttpAnswer answer_;
    mutable std::optional<std::string> content_;
    std::string contentType_;
    std::string charset_;
};

} // namespace tarvokin::net
