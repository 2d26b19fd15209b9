#pragma once

#include <stdexcept>

namespace tarvokin::net {

// A failed exchange: no connection, a refused or failed TLS handshake, a time-out, an answer that
// could not be read. On the REST clients the message starts with "REST request failed: ".
class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarvokin::net
