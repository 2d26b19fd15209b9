#include "common/text.h"

namespace tarvokin {

std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

std::string excerpt(std::string_view text, std::size_t shown)
{
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            continue;
        if (characters++ == shown)
            break;
    }
    if (end == text.size())
        return std::string(text);
    return std::string(text.substr(0, end)) + "... (" + std::to_string(characterCount(text)) + " caractere in total)";
}

} // namespace tarvokin
