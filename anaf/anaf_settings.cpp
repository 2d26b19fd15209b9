#include "anaf/anaf_settings.h"

#include "platform/os/folders.h"

using namespace tarvokin;

namespace {

struct HostKey {
    const char *key;
    const char *what;
};

HostKey keyOf(AnafSettings::Host host)
{
    switch (host) {
    case AnafSettings::Host::Api:
        return {"api", "the authenticated ANAF API"};
    case AnafSettings::Host::Public:
        return {"public", "ANAF's public web services"};
    case AnafSettings::Host::Etransport:
        return {"etransport", "ANAF's public e-Transport host"};
    case AnafSettings::Host::Oauth:
        return {"oauth", "ANAF's OAuth2 authorization server"};
    case AnafSettings::Host::Time:
        return {"time", "the primary time service"};
    case AnafSettings::Host::WorldTime:
        return {"worldtime", "the secondary time service"};
    }
    return {"", ""};
}

} // namespace

AnafSettings AnafSettings::fromConfig(const os::Config &config)
{
    AnafSettings s;
    s.api = config.value("anaf", "api");
    s.publicServices = config.value("anaf", "public");
    s.etransport = config.value("anaf", "etransport");
    s.oauth = config.value("anaf", "oauth");
    s.time = config.value("anaf", "time");
    s.worldTime = config.value("anaf", "worldtime");
    s.taxpayer = config.value("anaf", "taxpayer");
    s.tls.caFile = config.value("tls", "ca_file");
    s.folders = os::folderSettingsFrom(config);
    std::string folder = config.value("certificates", "folder");
    if (folder.empty()) {
        std::filesystem::path roaming = os::roamingAppDataFolder(s.folders);
        if (!roaming.empty())
            folder = (roaming / "Tarvokin" / "certificates").string();
    }
    s.tls.certificateFolder = folder;
    s.tls.pkcs12Password = config.value("certificates", "password");
    return s;
}

std::string AnafSettings::address(Host host) const
{
    const std::string *value = nullptr;
    switch (host) {
    case Host::Api: value = &api; break;
    case Host::Public: value = &publicServices; break;
    case Host::Etransport: value = &etransport; break;
    case Host::Oauth: value = &oauth; break;
    case Host::Time: value = &time; break;
    case Host::WorldTime: value = &worldTime; break;
    }
    HostKey key = keyOf(host);
    if (!value || value->empty())
        throw os::ConfigError(std::string("No address is configured for ") + key.what + ": set [anaf] " + key.key +
                              " in the configuration file");
    std::string base = *value;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}
