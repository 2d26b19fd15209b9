#include "sandbox/request_record.h"

#include <algorithm>
#include <cctype>

namespace tarvokin::sandbox {

namespace {

bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::string> RequestRecord::header(std::string_view name) const
{
    for (const auto &[key, value] : headers)
        if (sameLetters(key, name))
            return value;
    return std::nullopt;
}

std::optional<std::string> RequestRecord::param(std::string_view name) const
{
    for (const auto &[key, value] : params)
        if (key == name)
            return value;
    return std::nullopt;
}

std::optional<std::string> RequestRecord::bearerToken() const
{
    auto authorization = header("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (!authorization || authorization->size() < prefix.size() ||
        !sameLetters(std::string_view(*authorization).substr(0, prefix.size()), prefix))
        return std::nullopt;
    return authorization->substr(prefix.size());
}

} // namespace tarvokin::sandbox
