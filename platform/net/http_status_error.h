#pragma once

#include "platform/net/net_error.h"

#include <string>

namespace tarvokin::net {

// An answer of 500 or above on a REST client. The message is the answer's status line, e.g.
// "HTTP/1.1 503 Service Unavailable"; the response still holds the whole answer.
class HttpStatusError : public NetError {
public:
    HttpStatusError(const std::string &statusLine, int statusCode) : NetError(statusLine), statusCode_(statusCode) {}

    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

} // namespace tarvokin::net
