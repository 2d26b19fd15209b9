#pragma once

#include <stdexcept>
#include <string>

// A refusal or failure of the ANAF client, carrying the client's own message.
class AnafError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refusal for an operator without an OAuth2 client for a service.
inline std::string noOAuthClientMessage(const std::string &user, const std::string &service)
{
    return "Userul \"" + user + "\", nu are drepturi de acces la serviciul = \"" + service +
           "\" (tabela oauth2_client_serviciu_em)";
}
