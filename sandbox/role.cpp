#include "sandbox/role.h"

namespace tarvokin::sandbox {

std::string roleName(Role role)
{
    switch (role) {
    case Role::Api: return "api";
    case Role::ApiCert: return "api-cert";
    case Role::Public: return "public";
    case Role::Etransport: return "etransport";
    case Role::Oauth: return "oauth";
    case Role::Callback: return "callback";
    case Role::Time: return "time";
    case Role::WorldTime: return "worldtime";
    case Role::Taxpayer: return "taxpayer";
    }
    return "unknown";
}

std::optional<Role> roleFromName(std::string_view name)
{
    for (Role role : allRoles)
        if (roleName(role) == name)
            return role;
    return std::nullopt;
}

bool usesTls(Role role)
{
    return role != Role::WorldTime;
}

} // namespace tarvokin::sandbox
