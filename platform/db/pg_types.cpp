#include "platform/db/pg_types.h"

#include "platform/db/database_error.h"

#include <charconv>
#include <ctime>

namespace tarvokin::db::pgtype {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Bytes decodeBytea(std::string_view text)
{
    Bytes out;
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
        out.reserve((text.size() - 2) / 2);
        for (size_t i = 2; i + 1 < text.size(); i += 2) {
            int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                throw DatabaseError("malformed bytea text from the server");
            out.push_back(static_cast<std::byte>(hi * 16 + lo));
        }
        return out;
    }
    // The older escape format: `\\` for a backslash, `\ooo` for other bytes.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(static_cast<std::byte>(text[i]));
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back(std::byte{'\\'});
            ++i;
        } else if (i + 3 < text.size()) {
            int v = 0;
            for (size_t k = i + 1; k <= i + 3; ++k) {
                if (text[k] < '0' || text[k] > '7')
                    throw DatabaseError("malformed bytea text from the server");
                v = v * 8 + (text[k] - '0');
            }
            out.push_back(static_cast<std::byte>(v));
            i += 3;
        } else {
            throw DatabaseError("malformed bytea text from the server");
        }
    }
    return out;
}

// "2024-05-01 10:20:30.5+03" (or +05:30, -03:30:00) to the machine's local wall-clock time.
DateTime decodeTimestamptz(std::string_view text)
{
    size_t sign = text.find_last_of("+-");
    if (sign == std::string_view::npos || sign < 11)
        throw DatabaseError("cannot read \"" + std::string(text) + "\" as date-time");
    DateTime wall = parseIsoDateTime(text.substr(0, sign));
    int parts[3] = {0, 0, 0};
    std::string_view offset = text.substr(sign + 1);
    for (int k = 0; k < 3 && !offset.empty(); ++k) {
        auto [end, ec] = std::from_chars(offset.data(), offset.data() + offset.size(), parts[k]);
        if (ec != std::errc{})
            throw DatabaseError("cannot read \"" + std::string(text) + "\" as date-time");
        offset.remove_prefix(static_cast<size_t>(end - offset.data()));
        if (!offset.empty() && offset.front() == ':')
            offset.remove_prefix(1);
    }
    using namespace std::chrono;
    seconds shift = hours(parts[0]) + minutes(parts[1]) + seconds(parts[2]);
    if (text[sign] == '-')
        shift = -shift;
    sys_time<microseconds> utc{wall.time_since_epoch() - shift};
    auto whole = floor<seconds>(utc);
    std::time_t t = static_cast<std::time_t>(whole.time_since_epoch().count());
    std::tm local{};
    localtime_r(&t, &local);
    return DateTime{(utc - whole) + seconds(t + local.tm_gmtoff)};
}

} // namespace

std::optional<FieldKind> kindOf(Oid type)
{
    switch (type) {
    case Text: case Varchar: case Bpchar: case Name: case Uuid: case Json: case Jsonb: case Xml:
        return FieldKind::LongText;
    case Bool: return FieldKind::Boolean;
    case Int2: case Int4: return FieldKind::Integer;
    case Float4: case Float8: case Numeric: return FieldKind::Float;
    case Date: return FieldKind::Date;
    case Timestamp: case Timestamptz: return FieldKind::DateTime;
    case Bytea: return FieldKind::Bytes;
    default: return std::nullopt;
    }
}

bool accepts(FieldKind kind, Oid type)
{
    auto delivered = kindOf(type);
    if (!delivered)
        return false;
    if (kind == FieldKind::Text)
        kind = FieldKind::LongText;
    return *delivered == kind;
}

FieldKind inferredKind(Oid type)
{
    return kindOf(type).value_or(FieldKind::LongText);
}

Oid typeOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
    case FieldKind::LongText: return Text;
    case FieldKind::Boolean: return Bool;
    case FieldKind::Integer: return Int4;
    case FieldKind::Float: return Float8;
    case FieldKind::Date: return Date;
    case FieldKind::DateTime: return Timestamp;
    case FieldKind::Bytes: return Bytea;
    }
    return 0;
}

std::string typeName(Oid type)
{
    switch (type) {
    case Bool: return "boolean";
    case Bytea: return "bytea";
    case Name: return "name";
    case Int8: return "bigint";
    case Int2: return "smallint";
    case Int4: return "integer";
    case Text: return "text";
    case Json: return "json";
    case Xml: return "xml";
    case Float4: return "real";
    case Float8: return "double precision";
    case Bpchar: return "character";
    case Varchar: return "character varying";
    case Date: return "date";
    case Timestamp: return "timestamp without time zone";
    case Timestamptz: return "timestamp with time zone";
    case Numeric: return "numeric";
    case Uuid: return "uuid";
    case Jsonb: return "jsonb";
    default: return "type " + std::to_string(type);
    }
}

Value decode(FieldKind kind, Oid type, std::string_view text)
{
    switch (kind) {
    case FieldKind::Bytes:
        return type == Bytea ? Value(decodeBytea(text)) : Value(text).convertedTo(kind);
    case FieldKind::DateTime:
        if (type == Timestamptz)
            try {
                return Value(decodeTimestamptz(text));
            } catch (const DateFormatError&) {
                throw DatabaseError("cannot read \"" + std::string(text) + "\" as date-time");
            }
        return Value(text).convertedTo(kind);
    case FieldKind::Boolean:
        // The server writes booleans as "t" and "f".
        return type == Bool ? Value(text == "t") : Value(text).convertedTo(kind);
    default:
        return Value(text).convertedTo(kind);
    }
}

std::string encode(const Value& value, FieldKind kind)
{
    return value.convertedTo(kind).toString();
}

} // namespace tarvokin::db::pgtype
