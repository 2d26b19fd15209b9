#pragma once
// The two application-data folders the program writes to.

#include <filesystem>
#include <stdexcept>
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
// missing; throws FolderError when it cannot be.
std::filesystem::path commonAppDataFolder(const FolderSettings &settings);

// A folder that cannot be created, or a path that is not a folder.
class FolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the folder and its missing parents; nothing for an empty path or a folder that exists.
// Throws FolderError naming the folder and the system's reason ("Cannot create folder ...").
void ensureFolder(const std::filesystem::path &folder);

} // namespace tarvokin::os
