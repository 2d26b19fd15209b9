#pragma once

#include <string>
#include <string_view>

namespace tarvokin::crypto {

// SHA-256 digest of the bytes of `text` (UTF-8 as given), as 64 lowercase hexadecimal characters,
// high half of each byte first.
std::string sha256Hex(std::string_view text);

} // namespace tarvokin::crypto
