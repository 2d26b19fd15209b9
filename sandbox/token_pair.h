/*
 * Holds an OAuth access and refresh token and their lifetime.
 */
#pragma once

#include <string>

namespace tarvokin::sandbox {

struct TokenPair {
    std::string accessToken;
    std::string refreshToken;
    long long expiresIn = 0; // seconds
};

} // namespace tarvokin::sandbox
