#pragma once
// The program's configuration file: an INI file of `[section]` headings and `key = value` lines.
// Lines starting with ";" or "#" are comments; keys and values are trimmed; keys compare exactly.

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvokin::os {

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Config {
public:
    Config() = default;

    // Reads the file; throws ConfigError naming the path when it is missing, unreadable, or holds a
    // line that is neither a heading, a key, a comment nor blank.
    static Config load(const std::filesystem::path &path);
    static Config parse(std::string_view text, const std::string &origin = "configuration");

    // $TARVOKIN_CONFIG when set, else Tarvokin/tarvokin.ini in the roaming application-data folder.
    static std::filesystem::path defaultPath();

    bool has(std::string_view section, std::string_view key) const;
    std::string value(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    // Throws ConfigError when the key is missing or empty.
    std::string required(std::string_view section, std::string_view key) const;
    int intValue(std::string_view section, std::string_view key, int fallback) const;

    void set(std::string_view section, std::string_view key, std::string_view value);
    const std::filesystem::path &path() const { return path_; }

private:
    std::map<std::string, std::string, std::less<>> values_; // "section/key" -> value
    std::filesystem::path path_;
};

} // namespace tarvokin::os
