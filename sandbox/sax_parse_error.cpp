#include "sandbox/sax_parse_error.h"

#include <string_view>

#include <pugixml.hpp>

namespace tarvokin::sandbox {

namespace {

// "lineNumber: L; columnNumber: C" of a byte offset (both from 1), as the Java parser counts.
std::string position(std::string_view text, std::size_t offset)
{
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "lineNumber: " + std::to_string(line) + "; columnNumber: " + std::to_string(column);
}

std::string exception(std::string_view text, std::size_t offset, const std::string &what)
{
    return "org.xml.sax.SAXParseException; " + position(text, offset) + "; " + what;
}

} // namespace

std::optional<std::string> saxParseError(const std::string &body,
                                         std::span<const DeclaredRoot> declared,
                                         pugi::xml_document &into)
{
    pugi::xml_parse_result parsed = into.load_buffer(body.data(), body.size());
    if (!parsed)
        return exception(body, static_cast<std::size_t>(parsed.offset), parsed.description());
    pugi::xml_node root = into.document_element();
    if (!root)
        return exception(body, body.size(), "Premature end of file.");
    std::string_view tag = root.name();
    auto colon = tag.find(':');
    std::string_view local = colon == std::string_view::npos ? tag : tag.substr(colon + 1);
    std::string xmlns = colon == std::string_view::npos
                            ? "xmlns"
                            : "xmlns:" + std::string(tag.substr(0, colon));
    std::string_view uri = root.attribute(xmlns.c_str()).value();
    for (const auto &candidate : declared)
        if (local == candidate.localName && uri == candidate.namespaceUri)
            return std::nullopt;
    // Reported where the root's start tag ends.
    std::size_t end = body.find('>', static_cast<std::size_t>(root.offset_debug()));
    return exception(body, end == std::string::npos ? body.size() : end + 1,
                     "cvc-elt.1.a: Cannot find the declaration of element '" + std::string(tag) +
                         "'.");
}

} // namespace tarvokin::sandbox
