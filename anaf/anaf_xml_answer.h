#pragma once
// One of ANAF's XML answers (upload, state query), read the one way the client reads them: by
// attribute name on the root element, whatever the root is called, and the errorMessage of the
// root's first child element named Errors. An attribute or element that is missing reads as an
// empty text. Values come as the XML reader delivers them: entities resolved, nothing trimmed.

#include <map>
#include <string>

class AnafXmlAnswer {
public:
    // Throws AnafError with the XML reader's description of the fault when `content` is not a
    // well-formed document with a root element (an empty body included).
    explicit AnafXmlAnswer(const std::string &content);

    std::string rootAttribute(const std::string &name) const;
    // The errorMessage attribute of the root's first Errors child.
    const std::string &errorMessage() const { return errorMessage_; }

private:
    std::map<std::string, std::string> rootAttributes_;
    std::string errorMessage_;
};
