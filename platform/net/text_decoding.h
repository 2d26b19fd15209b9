#pragma once
// Reading an answer's body as text.

#include <string>
#include <string_view>

namespace tarvokin::net {

// The media type of a Content-Type value without its parameters, trimmed: "text/xml" for
// "text/xml; charset=ISO-8859-2".
std::string mediaTypeOf(std::string_view contentType);
// The charset parameter of a Content-Type value, unquoted; empty when it names none.
std::string charsetOf(std::string_view contentType);
// `bytes` in `charset` as UTF-8. An empty, UTF-8 or unknown charset leaves the bytes as they are;
// bytes that are not valid in the named charset become U+FFFD.
std::string decodeToUtf8(std::string_view bytes, std::string_view charset);

} // namespace tarvokin::net
