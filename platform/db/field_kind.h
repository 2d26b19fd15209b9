#pragma once

#include <string_view>

namespace tarvokin::db {

// The kinds of value a field or parameter holds.
enum class FieldKind {
    Text,     // text with a declared maximum length
    LongText, // text without a declared length
    Boolean,
    Integer,  // 32-bit
    Float,    // double precision
    Date,     // tarvokin::Date
    DateTime, // tarvokin::DateTime, no zone
    Bytes,    // raw bytes (bytea)
};

// Lower-case name for messages: "text", "long text", "Boolean", "integer", "float", "date",
// "date-time", "bytes".
std::string_view kindName(FieldKind kind);

} // namespace tarvokin::db
