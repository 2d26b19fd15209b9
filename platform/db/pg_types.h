#pragma once

// How the layer maps PostgreSQL's types to field kinds and carries values in libpq's text form.

#include "platform/db/field_kind.h"
#include "platform/db/value.h"

#include <postgres_ext.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvokin::db::pgtype {

inline constexpr Oid Bool = 16;
inline constexpr Oid Bytea = 17;
inline constexpr Oid Name = 19;
inline constexpr Oid Int8 = 20;
inline constexpr Oid Int2 = 21;
inline constexpr Oid Int4 = 23;
inline constexpr Oid Text = 25;
inline constexpr Oid Json = 114;
inline constexpr Oid Xml = 142;
inline constexpr Oid Float4 = 700;
inline constexpr Oid Float8 = 701;
inline constexpr Oid Bpchar = 1042;
inline constexpr Oid Varchar = 1043;
inline constexpr Oid Date = 1082;
inline constexpr Oid Timestamp = 1114;
inline constexpr Oid Timestamptz = 1184;
inline constexpr Oid Numeric = 1700;
inline constexpr Oid Uuid = 2950;
inline constexpr Oid Jsonb = 3802;

// The kind a result column of this type delivers; nothing for types without one (bigint, time,
// interval, arrays...), which a declared field therefore cannot accept.
std::optional<FieldKind> kindOf(Oid type);
// Whether a field declared as `kind` accepts a column of `type`; Text and LongText are one kind here.
bool accepts(FieldKind kind, Oid type);
// For a query without declared fields: kindOf, else long text (the value in its text form).
FieldKind inferredKind(Oid type);
// The type a parameter of this kind is sent as.
Oid typeOf(FieldKind kind);
// PostgreSQL's name of the type, for messages ("character varying"); "type 1234" when unknown.
std::string typeName(Oid type);

// A value as libpq delivers it in text form (DateStyle ISO, bytea hex), read as `kind`.
// Throws DatabaseError when the text is no value of that kind.
Value decode(FieldKind kind, Oid type, std::string_view text);
// A non-null value in the text form the server reads as a parameter of `kind`. Not for bytes,
// which travel in binary form.
std::string encode(const Value& value, FieldKind kind);

} // namespace tarvokin::db::pgtype
