#include "platform/net/http_answer.h"

#include <strings.h>

namespace tarvokin::net {

std::string HttpAnswer::header(std::string_view name) const
{
    for (const auto &[key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

} // namespace tarvokin::net
