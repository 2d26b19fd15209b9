#pragma once
// The two application-data folders the program writes to.

#include <filesystem>
#include <string>

#include "platform/os/config.h"

namespace tarvokin::os {

struct FolderSettings {
    std::string roaming; // overrides the per-user folder when not empty
    std::string common;  // overrides the machine-wide folder when not empty
};

// The overrides of the configuration's [folders] section: `roaming` and `common`.
FolderSettings folderSettingsFrom(const Config &config);

// The user's roaming application-data folder: the override, else $XDG_DATA_HOME, else
// ~/.local/share. Empty when none can be determined (no override, no XDG_DATA_HOME, no HOME).
std::filesystem::path roamingAppDataFolder(const FolderSettings &settings);

// The machine-wide application-data folder: the override, else /var/tmp/tarvokin. Created when
// missing; throws std::filesystem::filesystem_error when it cannot be.
std::filesystem::path commonAppDataFolder(const FolderSettings &settings);

} // namespace tarvokin::os
