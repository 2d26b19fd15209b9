#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/role.h"

namespace tarvokin::sandbox {

// What arrived at a listener, as the request log keeps it.
struct RequestRecord {
    Role role = Role::Api;
    std::string method;
    std::string path;
    // The query exactly as sent, without the "?"; empty when there was none.
    std::string rawQuery;
    std::vector<std::pair<std::string, std::string>> headers;
    // Query and form parameters, decoded, in the order received.
    std::vector<std::pair<std::string, std::string>> params;
    std::string body;
    // Serial of the client certificate presented, spelled as OpenSSL prints it; api-cert only.
    std::optional<std::string> clientCertificateSerial;
    std::chrono::system_clock::time_point received;

    // Case-insensitive; the first value, or nothing.
    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::string> param(std::string_view name) const;
    // The token after "Bearer " in the Authorization header.
    std::optional<std::string> bearerToken() const;
};

} // namespace tarvokin::sandbox
