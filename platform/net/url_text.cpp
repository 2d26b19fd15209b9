#include "platform/net/url_text.h"

namespace tarvokin::net {

std::string percentEncode(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string joinAddress(std::string_view base, std::string_view resource)
{
    std::string address(base);
    if (resource.empty())
        return address;
    bool baseEndsWithSlash = !base.empty() && base.back() == '/';
    char first = resource.front();
    if (!baseEndsWithSlash && first != '/' && first != '?' && first != '#')
        address += '/';
    address += resource;
    return address;
}

} // namespace tarvokin::net
