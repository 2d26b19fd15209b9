#pragma once
// Reading e-Transport's JSON answers: members as text, the message list and ANAF's response date.
// Nothing here touches the database or the network.

#include "common/dates.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace etransport_answer {

// Members keep the order ANAF wrote them in, so that their JSON text reads as it came.
using json = nlohmann::ordered_json;

// A value as compact JSON: no blanks or line breaks; in strings only the quote, the backslash
// and backspace, tab, line feed, form feed and carriage return are escaped, every other
// character (beyond ASCII included) stands as it is.
std::string jsonText(const json &value);
// A member's JSON text; a missing member gives the empty text.
std::string jsonTextOf(const json &object, const char *name);
// A member read as text: a string's characters, a number as written; a missing member or null
// gives the empty text. Any other value (a Boolean, an array, an object) throws AnafError
// prefixed "(<operation>)" naming the member.
std::string textOf(const json &object, const char *name, const std::string &operation);
// The answer as a JSON object; throws AnafError "(<operation>) Eroare : " followed by
// anaf_json::sizeRefusal for an answer past the reader's size bound, "(<operation>) Eroare la
// parsare Json" for text that is not JSON or nested past the bound, and another AnafError for JSON
// that is not an object.
json parsedObject(const std::string &content, const std::string &operation);

// The messages of a list answer, each as its compact JSON text, in ANAF's order. Throws AnafError
// prefixed "(<operation>)" for an answer that is no list, and ANAF's first errorMessage (or the
// first error's JSON text) when the answer carries errors.
std::vector<std::string> listedMessages(const std::string &answer, const char *operation);

// ANAF's dateResponse "aaaallzzhhmm" as a date-time; throws DateFormatError for any other text,
// an impossible day or time included.
tarvokin::DateTime responseDate(const std::string &text);

} // namespace etransport_answer
