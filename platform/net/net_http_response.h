#pragma once

#include "platform/net/http_answer.h"

#include <string>

namespace tarvokin::net {

// The answer to one NetHttpRequest.
class NetHttpResponse {
public:
    explicit NetHttpResponse(HttpAnswer answer) : answer_(std::move(answer)) {}

    int statusCode() const { return answer_.statusCode; }
    const std::string &statusText() const { return answer_.statusText; }
    // The body read as UTF-8, whatever charset the answer names.
    const std::string &contentAsString() const { return answer_.body; }
    std::string header(std::string_view name) const { return answer_.header(name); }

private:
    HttpAnswer answer_;
};

} // namespace tarvokin::net
