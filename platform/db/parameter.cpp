#include "platform/db/parameter.h"

namespace tarvokin::db {

void Parameter::setValue(Value value)
{
    if (auto kind = value.kind())
        kind_ = kind;
    value_ = std::move(value);
}

void Parameter::setKind(FieldKind kind)
{
    value_ = value_.convertedTo(kind);
    kind_ = kind;
}

void Parameter::set(Value value, FieldKind kind)
{
    value_ = std::move(value);
    kind_ = kind;
}

} // namespace tarvokin::db
