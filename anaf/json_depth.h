#pragma once
// Parsing ANAF's JSON answers with a bound on their nesting: writing a value back out as text
// recurses once per level, so an answer nested deeper than any real one would exhaust the stack.
// Such an answer reads as no JSON at all.

#include <nlohmann/json.hpp>

#include <string>

namespace anaf_json {

// Far deeper than any answer of ANAF's services, far shallower than the stack allows.
inline constexpr int maxDepth = 256;

// `text` as JSON; a discarded value (is_discarded()) when it is no JSON or nests deeper than
// maxDepth.
template <class Json>
Json parseBounded(const std::string &text)
{
    bool tooDeep = false;
    Json parsed = Json::parse(
        text,
        [&tooDeep](int depth, typename Json::parse_event_t, Json &) {
            if (depth > maxDepth)
                tooDeep = true;
            return true;
        },
        false);
    return tooDeep ? Json(Json::value_t::discarded) : parsed;
}

} // namespace anaf_json
