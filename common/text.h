#pragma once

#include <cstddef>
#include <string_view>

namespace tarvokin {

// `text` without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string_view trim(std::string_view text);

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t characterCount(std::string_view text);

} // namespace tarvokin
