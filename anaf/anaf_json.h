#pragma once
// The one reader of the JSON answers of ANAF and of the time services. An answer is read within a
// bound on its size and on its nesting (nlohmann's parser and its values' destruction need no
// recursion, but writing a value back out as text recurses once per level), and a member is read
// as text only from a string or a number.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace anaf_json {

// Far deeper than any answer of ANAF's services, far shallower than the stack allows.
inline constexpr int maxDepth = 256;
// Far above any JSON answer of ANAF's (a list page of 500 messages is a few hundred KiB); the
// parsed values take several times the text.
inline constexpr std::size_t maxBytes = 16u * 1024 * 1024;

// True when `text` is at most maxBytes long and no array or object in it opens more than maxDepth
// levels deep (brackets inside strings do not count). Looks at each byte once, without recursion.
bool withinBounds(std::string_view text);

// Why `text` is not read at all for its size: "raspunsul este prea mare: N octeti, peste limita de
// 16777216 octeti"; nothing when it is at most maxBytes long. Callers put it after their own
// prefix where they would otherwise say the answer is no JSON object.
std::optional<std::string> sizeRefusal(std::string_view text);

// `text` as JSON; a discarded value (is_discarded()) when it is no JSON or lies outside the
// bounds of withinBounds.
template <class Json>
Json parseBounded(std::string_view text)
{
    if (!withinBounds(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

// The text of `object`'s member `name`: a string's characters, or a number as written. Nothing
// when `object` is no object, lacks the member, or the member holds anything else (null, a
// Boolean, an array, an object), which no value of ANAF's is ever written as.
template <class Json>
std::optional<std::string> memberText(const Json &object, const char *name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end())
        return std::nullopt;
    if (found->is_string())
        return found->template get<std::string>();
    if (found->is_number())
        return found->dump();
    return std::nullopt;
}

} // namespace anaf_json
