#pragma once

#include <string>

// The OAuth2 settings the client form carries beside its REST components. Nothing reads them:
// the token operations take their endpoints from the configuration and their credentials and
// callback address from the database.
struct OAuth2Authenticator {
    std::string accessTokenEndpoint;
    std::string authorizationEndpoint;
    std::string clientId;     // 48 lower-case hexadecimal characters
    std::string clientSecret; // 64 lower-case hexadecimal characters
    std::string responseType;
};
