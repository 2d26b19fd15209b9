#include "anaf/anaf_xml_answer.h"

#include "anaf/anaf_error.h"

#include <pugixml.hpp>

namespace {

constexpr std::size_t shownBytes = 200;

// The first bytes of a text for a message: cut at a character boundary, line breaks and tabs
// as blanks so that the message stays one line.
std::string startOf(const std::string &text)
{
    std::size_t end = std::min(text.size(), shownBytes);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    std::string shown = text.substr(0, end);
    for (char &c : shown)
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    return end < text.size() ? shown + "..." : shown;
}

// The namespace a root element's name resolves to: xmlns, or xmlns:prefix for a prefixed name.
std::string namespaceOf(const pugi::xml_node &root)
{
    const std::string name = root.name();
    const std::size_t colon = name.find(':');
    const std::string declaration = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    return root.attribute(declaration.c_str()).value();
}

std::string localNameOf(const pugi::xml_node &root)
{
    const std::string name = root.name();
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

} // namespace

AnafXmlAnswer::AnafXmlAnswer(std::string_view operation, std::string_view expectedNamespace,
                             const std::string &content, const std::string &contentType)
{
    const auto refuse = [&](const std::string &fault) {
        throw AnafError("(" + std::string(operation) + ") Eroare : raspunsul primit nu este raspunsul ANAF (" + fault +
                        "); Content-Type: \"" + startOf(contentType) + "\", inceputul continutului: \"" + startOf(content) +
                        "\"");
    };
    pugi::xml_document document;
    // The content is already text decoded to UTF-8, whatever encoding its declaration names.
    const pugi::xml_parse_result parsed =
        document.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        refuse(std::string("nu este XML bine format: ") + parsed.description());
    const pugi::xml_node root = document.document_element();
    if (localNameOf(root) != "header" || namespaceOf(root) != expectedNamespace)
        refuse("elementul radacina este \"" + std::string(root.name()) + "\" din spatiul de nume \"" +
               namespaceOf(root) + "\", nu \"header\" din \"" + std::string(expectedNamespace) + "\"");
    // An attribute named twice keeps its first value, as a lookup by name finds it.
    for (const pugi::xml_attribute &attribute : root.attributes())
        rootAttributes_.emplace(attribute.name(), attribute.value());
    errorMessage_ = root.child("Errors").attribute("errorMessage").value();
}

std::string AnafXmlAnswer::rootAttribute(const std::string &name) const
{
    auto found = rootAttributes_.find(name);
    return found == rootAttributes_.end() ? std::string() : found->second;
}
