#include "anaf/etransport_answer.h"

#include "anaf/anaf_error.h"
#include "anaf/anaf_json.h"

#include <charconv>

using namespace tarvokin;

namespace etransport_answer {
namespace {

void writeString(std::string &out, const std::string &text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

void writeCompact(std::string &out, const json &value)
{
    if (value.is_string()) {
        writeString(out, value.get_ref<const std::string &>());
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const json &item : value) {
            if (!first)
                out += ',';
            first = false;
            writeCompact(out, item);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto &[name, item] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            writeString(out, name);
            out += ':';
            writeCompact(out, item);
        }
        out += '}';
    } else {
        out += value.dump();
    }
}

// A number within dateResponse: the characters at [from, from + length) that the text has.
int numberAt(const std::string &text, std::size_t from, std::size_t length)
{
    const std::string digits = from < text.size() ? text.substr(from, length) : std::string();
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits[0] == '-')
        throw DateFormatError("\"" + text + "\" nu este o data ANAF (aaaallzzhhmm)");
    return value;
}

} // namespace

std::string jsonText(const json &value)
{
    std::string out;
    writeCompact(out, value);
    return out;
}

std::string jsonTextOf(const json &object, const char *name)
{
    const auto found = object.find(name);
    return found == object.end() ? std::string() : jsonText(*found);
}

std::string textOf(const json &object, const char *name, const std::string &operation)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return {};
    if (const std::optional<std::string> text = anaf_json::memberText(object, name))
        return *text;
    throw AnafError("(" + operation + ") Eroare : membrul \"" + name + "\" din raspunsul JSON nu este un text");
}

json parsedObject(const std::string &content, const std::string &operation)
{
    if (const auto tooLarge = anaf_json::sizeRefusal(content))
        throw AnafError("(" + operation + ") Eroare : " + *tooLarge);
    json parsed = anaf_json::parseBounded<json>(content);
    if (parsed.is_discarded())
        throw AnafError("(" + operation + ") Eroare la parsare Json");
    if (!parsed.is_object())
        throw AnafError("(" + operation + ") Eroare : raspunsul JSON nu este un obiect");
    return parsed;
}

std::vector<std::string> listedMessages(const std::string &answer, const char *operation)
{
    const json list = parsedObject(answer, operation);
    auto mismatch = [&](const char *what) {
        return AnafError(std::string("(") + operation + ") Eroare : " + what + " in lista de mesaje");
    };
    if (const auto errors = list.find("Errors"); errors != list.end()) {
        if (!errors->is_array())
            throw mismatch("\"Errors\" nu este un vector");
        if (!errors->empty()) {
            const json &first = errors->front();
            if (!first.is_object())
                throw mismatch("elementul din \"Errors\" nu este un obiect");
            if (!first.contains("errorMessage"))
                throw AnafError(jsonText(first));
            throw AnafError(textOf(first, "errorMessage", operation));
        }
    }
    const auto messages = list.find("mesaje");
    if (messages == list.end() || !messages->is_array())
        throw mismatch("\"mesaje\" nu este un vector");
    std::vector<std::string> texts;
    texts.reserve(messages->size());
    for (const json &message : *messages)
        texts.push_back(jsonText(message));
    return texts;
}

DateTime responseDate(const std::string &text)
{
    using namespace std::chrono;
    const int y = numberAt(text, 0, 4);
    const int mo = numberAt(text, 4, 2);
    const int d = numberAt(text, 6, 2);
    const int h = numberAt(text, 8, 2);
    const int mi = numberAt(text, 10, 2);
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (y < 1 || y > 9999 || !date.ok() || h > 23 || mi > 59)
        throw DateFormatError("\"" + text + "\" nu este o data ANAF (aaaallzzhhmm)");
    return makeDateTime(date, h, mi);
}

} // namespace etransport_answer
