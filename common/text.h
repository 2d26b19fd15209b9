#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvokin {

// `text` without leading and trailing blanks, tabs, carriage returns and line feeds.
std::string_view trim(std::string_view text);

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t characterCount(std::string_view text);

// An outside text as a log line or a message shows it: whole when it has at most `shown`
// characters, else its first `shown` characters, "..." and how many characters it has in all
// (" (250314 caractere in total)"). Never cuts a UTF-8 sequence.
std::string excerpt(std::string_view text, std::size_t shown = 300);

} // namespace tarvokin
