#pragma once

#include <optional>
#include <span>
#include <string>

namespace pugi {
class xml_document;
}

namespace tarvokin::sandbox {

// A document root that a service's schema declares.
struct DeclaredRoot {
    const char *localName;
    const char *namespaceUri;
};

// The message ANAF's schema validation (a Java SAX parser) gives for a body that is not
// well-formed XML, or whose root none of `declared` is:
// "org.xml.sax.SAXParseException; lineNumber: L; columnNumber: C; <what>". Nothing when the body
// is well-formed and its root is one of `declared`. `into` receives the parsed body, so that the
// caller reads a body it accepts without parsing it again.
std::optional<std::string> saxParseError(const std::string &body,
                                         std::span<const DeclaredRoot> declared,
                                         pugi::xml_document &into);

} // namespace tarvokin::sandbox
