#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvokin::sandbox {

// The outside services the sandbox stands in for; each is served by its own listener.
enum class Role {
    Api,        // token-authenticated ANAF API: e-Factura, e-Transport, token test
    ApiCert,    // the same API, authenticated by a client certificate of the qualified authority
    Public,     // ANAF public web services: validation, PDF conversion, no token
    Etransport, // e-Transport host: a client certificate of the qualified authority, or a token
    Oauth,      // ANAF OAuth2 authorization server
    Callback,   // OAuth2 callback receiver of the authorization-code flow
    Time,       // primary time service (https)
    WorldTime,  // secondary time service (plain http)
    Taxpayer,   // taxpayer-information service
};

inline constexpr std::array<Role, 9> allRoles = {Role::Api,      Role::ApiCert,   Role::Public,
                                                 Role::Etransport, Role::Oauth,   Role::Callback,
                                                 Role::Time,     Role::WorldTime, Role::Taxpayer};

// "api", "api-cert", "public", "etransport", "oauth", "callback", "time", "worldtime", "taxpayer".
std::string roleName(Role role);
std::optional<Role> roleFromName(std::string_view name);
bool usesTls(Role role);

} // namespace tarvokin::sandbox
