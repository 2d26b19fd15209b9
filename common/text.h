#pragma once

#include <string_view>

namespace tarvokin {

// `text` without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string_view trim(std::string_view text);

} // namespace tarvokin
