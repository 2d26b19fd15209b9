#include "platform/db/field_kind.h"

namespace tarvokin::db {

std::string_view kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return "text";
    case FieldKind::LongText: return "long text";
    case FieldKind::Boolean: return "Boolean";
    case FieldKind::Integer: return "integer";
    case FieldKind::Float: return "float";
    case FieldKind::Date: return "date";
    case FieldKind::DateTime: return "date-time";
    case FieldKind::Bytes: return "bytes";
    }
    return "unknown";
}

} // namespace tarvokin::db
