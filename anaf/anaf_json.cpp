#include "anaf/anaf_json.h"

namespace anaf_json {

bool withinBounds(std::string_view text)
{
    if (text.size() > maxBytes)
        return false;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}': --depth; break;
        default: break;
        }
    }
    return true;
}

std::optional<std::string> sizeRefusal(std::string_view text)
{
    if (text.size() <= maxBytes)
        return std::nullopt;
    return "raspunsul este prea mare: " + std::to_string(text.size()) + " octeti, peste limita de " +
           std::to_string(maxBytes) + " octeti";
}

} // namespace anaf_json
