#include "platform/db/parameter_list.h"

#include "platform/db/database_error.h"
#include "platform/db/named_sql.h"

namespace tarvokin::db {

void ParameterList::reset(const std::vector<std::string>& names)
{
    std::vector<Parameter> next;
    next.reserve(names.size());
    for (const std::string& name : names) {
        if (Parameter* old = find(name)) {
            next.push_back(*old);
        } else {
            next.emplace_back(name);
        }
    }
    items_ = std::move(next);
}

Parameter* ParameterList::find(std::string_view name)
{
    for (Parameter& p : items_)
        if (sameName(p.name(), name))
            return &p;
    return nullptr;
}

Parameter& ParameterList::get(std::string_view name, std::string_view owner)
{
    if (Parameter* p = find(name))
        return *p;
    throw DatabaseError(std::string(owner) + ": no parameter \"" + std::string(name) + "\"");
}

BoundValues ParameterList::bind() const
{
    BoundValues bound;
    for (const Parameter& p : items_)
        bound.add(p.value(), p.kind());
    return bound;
}

} // namespace tarvokin::db
