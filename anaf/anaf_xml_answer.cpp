#include "anaf/anaf_xml_answer.h"

#include "anaf/anaf_error.h"

#include <pugixml.hpp>

AnafXmlAnswer::AnafXmlAnswer(const std::string &content)
{
    pugi::xml_document document;
    // The content is already text decoded to UTF-8, whatever encoding its declaration names.
    const pugi::xml_parse_result parsed =
        document.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw AnafError(parsed.description());
    const pugi::xml_node root = document.document_element();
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
