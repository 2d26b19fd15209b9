#include "platform/os/folders.h"

#include <cstdlib>

namespace tarvokin::os {

FolderSettings folderSettingsFrom(const Config &config)
{
    return {config.value("folders", "roaming"), config.value("folders", "common")};
}

std::filesystem::path roamingAppDataFolder(const FolderSettings &settings)
{
    if (!settings.roaming.empty())
        return settings.roaming;
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return xdg;
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share";
    return {};
}

std::filesystem::path commonAppDataFolder(const FolderSettings &settings)
{
    std::filesystem::path folder = settings.common.empty() ? std::filesystem::path("/var/tmp/tarvokin")
                                                           : std::filesystem::path(settings.common);
    ensureFolder(folder);
    return folder;
}

void ensureFolder(const std::filesystem::path &folder)
{
    if (folder.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories reports no error for an existing file of that name on some libraries.
    if (!error && !std::filesystem::is_directory(folder, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        throw FolderError("Cannot create folder " + folder.string() + ": " + error.message());
}

} // namespace tarvokin::os
