#include "platform/db/field_list.h"

#include "common/text.h"

#include <stdexcept>
#include <string>

namespace tarvokin::db {
namespace {

std::vector<std::string_view> split(std::string_view s, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t pos; (pos = s.find(separator, start)) != std::string_view::npos; start = pos + 1)
        parts.push_back(trim(s.substr(start, pos - start)));
    parts.push_back(trim(s.substr(start)));
    return parts;
}

[[noreturn]] void refuse(std::string_view entry)
{
    throw std::invalid_argument("field list: cannot read \"" + std::string(entry) + "\"");
}

FieldDef kindOf(std::string_view kind, std::string_view entry)
{
    if (kind.substr(0, 5) == "text(" && kind.back() == ')') {
        std::string digits(kind.substr(5, kind.size() - 6));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            refuse(entry);
        return FieldDef::text({}, std::stoi(digits));
    }
    if (kind == "long text")
        return FieldDef::longText({});
    if (kind == "Boolean")
        return FieldDef::boolean({});
    if (kind == "integer")
        return FieldDef::integer({});
    if (kind == "float")
        return FieldDef::floating({});
    if (kind == "date")
        return FieldDef::date({});
    if (kind == "date-time")
        return FieldDef::dateTime({});
    if (kind == "bytes")
        return FieldDef::bytes({});
    refuse(entry);
}

} // namespace

std::vector<FieldDef> parseFieldList(std::string_view list)
{
    std::vector<FieldDef> fields;
    for (std::string_view entry : split(list, ';')) {
        if (entry.empty())
            continue;
        auto colon = entry.find(':');
        if (colon == std::string_view::npos)
            refuse(entry);
        auto attributes = split(entry.substr(colon + 1), ',');
        FieldDef model = kindOf(attributes.front(), entry);
        for (size_t i = 1; i < attributes.size(); ++i) {
            if (attributes[i] == "required")
                model.required = true;
            else if (attributes[i] == "read-only")
                model.readOnly = true;
            else
                refuse(entry);
        }
        for (std::string_view name : split(entry.substr(0, colon), ',')) {
            if (name.empty())
                refuse(entry);
            FieldDef field = model;
            field.name = std::string(name);
            fields.push_back(std::move(field));
        }
    }
    return fields;
}

} // namespace tarvokin::db
