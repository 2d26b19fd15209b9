#pragma once
// Files the program writes for the operator to open: written whole, under names that stay in
// their folder.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvokin::os {

// A file that cannot be written, or a file name that may not be used.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `name`, a file name built from data (a document number, an upload index), made to name a file
// inside its folder: every character that cannot stand in a file name ("/", "\", NUL and the
// other control characters) becomes "_", and a name that would be empty, "." or ".." becomes as
// many "_" (one for the empty name). Every other character stays as it is.
std::string safeFileName(std::string_view name);

// Creates or replaces `path` with exactly `bytes`. The bytes go to a new file beside it first,
// which then takes the name; so a reader sees the old file or the whole new one, never a part,
// and a failure leaves the old file as it was. The new file gets the usual permissions (0666
// less the umask). Throws FileError naming the path and the system's reason.
void writeWholeFile(const std::filesystem::path &path, std::string_view bytes);

} // namespace tarvokin::os
