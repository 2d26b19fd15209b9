#pragma once
// One of ANAF's XML answers (upload, state query), read the one way the client reads them: by
// attribute name on the root element and the errorMessage of the root's first child element named
// Errors. An attribute or element that is missing reads as an empty text. Values come as the XML
// reader delivers them: entities resolved, nothing trimmed.
//
// Only ANAF's own answer is read: a body that is not well-formed XML, or whose root is not the
// answer element ("header") of the operation's namespace, is refused. Firewalls, proxies and
// maintenance pages answer 200 with a page of their own; nothing may be recorded from it.

#include <map>
#include <string>
#include <string_view>

// The namespaces of ANAF's answer elements, by operation.
namespace anaf_answer {
inline constexpr std::string_view uploadNamespace = "mfp:anaf:dgti:spv:respUploadFisier:v1";
inline constexpr std::string_view stateNamespace = "mfp:anaf:dgti:efactura:stareMesajFactura:v1";
} // namespace anaf_answer

class AnafXmlAnswer {
public:
    // `content` is the answer's text (UTF-8), `contentType` its Content-Type as it came. Throws
    // AnafError "(operation) Eroare : raspunsul primit nu este raspunsul ANAF ..." naming the
    // fault, the content type and the start of the body when the answer is not ANAF's.
    AnafXmlAnswer(std::string_view operation, std::string_view expectedNamespace, const std::string &content,
                  const std::string &contentType);

    std::string rootAttribute(const std::string &name) const;
    // The errorMessage attribute of the root's first Errors child.
    const std::string &errorMessage() const { return errorMessage_; }

private:
    std::map<std::string, std::string> rootAttributes_;
    std::string errorMessage_;
};
