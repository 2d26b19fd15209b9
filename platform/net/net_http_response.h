#pragma once

#include "platform/net/http_answer.h"
#include "platform/net/text_decoding.h"

#include <string>

namespace tarvokin::net {

// The answer to one NetHttpRequest.
class NetHttpResponse {
public:
    explicit NetHttpResponse(HttpAnswer answer) : answer_(std::move(answer)), text_(decodeToUtf8(answer_.body, "")) {}

    int statusCode() const { return answer_.statusCode; }
    const std::string &statusText() const { return answer_.statusText; }
    // The body read as UTF-8, whatever charset the answer names; invalid bytes as U+FFFD.
    const std::string &contentAsString() const { return text_; }
    std::string header(std::string_view name) const { return answer_.header(name); }

private:
    HttpAnswer answer_;
    std::string text_;
};

} // namespace tarvokin::net
