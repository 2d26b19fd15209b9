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
// The encoding an XML document states for itself: its byte-order mark, else the encoding of its
// XML declaration; empty when it states none (XML's default is then UTF-8).
std::string declaredXmlCharset(std::string_view bytes);
// `bytes` in `charset` as UTF-8, always valid: an empty or unknown charset reads them as UTF-8;
// bytes that are not valid in the charset, and NUL characters (which no database text can hold),
// become U+FFFD.
std::string decodeToUtf8(std::string_view bytes, std::string_view charset);
// `bytes` read as UTF-8, as decodeToUtf8(bytes, "UTF-8") reads them; bytes that are valid UTF-8
// already (the usual case) are handed back as they came, without a copy.
std::string asUtf8(std::string bytes);
// The text of an answer: decoded by the Content-Type's charset, else, for a body that begins as
// an XML document, by what the document declares, else as UTF-8 (see decodeToUtf8).
std::string decodeAnswerText(std::string_view bytes, std::string_view contentType);

} // namespace tarvokin::net
