#include "platform/os/config.h"

#include "common/text.h"
#include "platform/os/folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvokin::os {
namespace {

std::string keyOf(std::string_view section, std::string_view key)
{
    std::string k(section);
    k += '/';
    k += key;
    return k;
}

} // namespace

Config Config::parse(std::string_view text, const std::string &origin)
{
    Config config;
    std::string section;
    int number = 0;
    std::istringstream lines{std::string(text)};
    for (std::string raw; std::getline(lines, raw);) {
        ++number;
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty())
            throw ConfigError(origin + ", line " + std::to_string(number) + ": expected \"key = value\"");
        config.set(section, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return config;
}

Config Config::load(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ConfigError("Configuration file not found or not readable: " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    Config config = parse(text.str(), path.string());
    config.path_ = path;
    return config;
}

std::filesystem::path Config::defaultPath()
{
    if (const char *explicitPath = std::getenv("TARVOKIN_CONFIG"); explicitPath && *explicitPath)
        return explicitPath;
    return roamingAppDataFolder({}) / "Tarvokin" / "tarvokin.ini";
}

bool Config::has(std::string_view section, std::string_view key) const
{
    return values_.find(keyOf(section, key)) != values_.end();
}

std::string Config::value(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto it = values_.find(keyOf(section, key));
    return it == values_.end() ? std::string(fallback) : it->second;
}

std::string Config::required(std::string_view section, std::string_view key) const
{
    std::string v = value(section, key);
    if (v.empty()) {
        std::string where = path_.empty() ? std::string("the configuration") : path_.string();
        throw ConfigError("Missing setting [" + std::string(section) + "] " + std::string(key) + " in " + where);
    }
    return v;
}

int Config::intValue(std::string_view section, std::string_view key, int fallback) const
{
    std::string v = value(section, key);
    if (v.empty())
        return fallback;
    try {
        size_t used = 0;
        int n = std::stoi(v, &used);
        if (used == v.size())
            return n;
    } catch (const std::exception &) {
    }
    throw ConfigError("Setting [" + std::string(section) + "] " + std::string(key) + " is not a whole number: " + v);
}

void Config::set(std::string_view section, std::string_view key, std::string_view value)
{
    values_[keyOf(section, key)] = std::string(value);
}

} // namespace tarvokin::os
