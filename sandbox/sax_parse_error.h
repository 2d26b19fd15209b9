#pragma once

#include <optional>
#include <span>
#include <string>

namespace tarvokin::sandbox {

// A document root that a service's schema declares.
struct DeclaredRoot {
    const char *localName;
    const char *namespaceUri;
};

// The message ANAF's schema validation (a Java SAX parser) gives for a body that is not
// well-formed XML, or whose root none of `declared` is:
// "org.xml.sax.SAXParseException; lineNumber: L; columnNumber: C; <what>". Nothing when the body
// is well-formed and its root is one of `declared`.
std::optional<std::string> saxParseError(const std::string &body,
                                         std::span<const DeclaredRoot> declared);

} // namespace tarvokin::sandbox
