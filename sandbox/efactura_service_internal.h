#pragma once

#include <cstddef>
#include <string>

namespace tarvokin::sandbox {

// Shared by EfacturaService's sources; its callers never see these.

inline std::string megabytes(std::size_t bytes)
{
    return std::to_string(bytes / (1024 * 1024));
}

inline std::string noRights(const std::string &cif)
{
    return "Nu aveti drept in SPV pentru CIF=" + cif;
}

} // namespace tarvokin::sandbox
