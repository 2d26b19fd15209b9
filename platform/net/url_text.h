#pragma once
// How addresses and form bodies are written.

#include <string>
#include <string_view>

namespace tarvokin::net {

// Every byte outside RFC 3986's unreserved characters (A-Z a-z 0-9 - . _ ~) as "%XX", upper-case
// hexadecimal; a UTF-8 text is encoded byte by byte.
std::string percentEncode(std::string_view text);

// The base address followed by the resource, with one "/" between them when the base does not end
// with "/" and the resource does not begin with "/", "?" or "#"; an empty resource gives the base.
std::string joinAddress(std::string_view base, std::string_view resource);

} // namespace tarvokin::net
