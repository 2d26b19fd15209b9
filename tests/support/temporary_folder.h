#pragma once
// A new folder under /tmp for a test or a benchmark of its own, for the sandbox's state and the
// like.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvokin::testsupport {

// Makes /tmp/<prefix>-XXXXXX with mkdtemp (the X's made unique, the folder its owner's only) and
// throws when it cannot. The caller removes it.
inline std::filesystem::path makeTemporaryFolder(const std::string &prefix)
{
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    return pattern;
}

} // namespace tarvokin::testsupport
