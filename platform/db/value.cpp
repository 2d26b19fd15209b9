#include "platform/db/value.h"

#include "common/text.h"
#include "platform/db/database_error.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvokin::db {
namespace {

[[noreturn]] void noReading(std::string_view what, std::string_view as)
{
    throw DatabaseError("cannot read " + std::string(what) + " as " + std::string(as));
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string formatDouble(double number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
    return std::string(buf, end);
}

} // namespace

std::optional<FieldKind> Value::kind() const
{
    switch (data_.index()) {
    case 1: return FieldKind::LongText;
    case 2: return FieldKind::Boolean;
    case 3: return FieldKind::Integer;
    case 4: return FieldKind::Float;
    case 5: return FieldKind::Date;
    case 6: return FieldKind::DateTime;
    case 7: return FieldKind::Bytes;
    default: return std::nullopt;
    }
}

std::string Value::toString() const
{
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    if (auto* b = std::get_if<bool>(&data_)) return *b ? "true" : "false";
    if (auto* i = std::get_if<std::int32_t>(&data_)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&data_)) return formatDouble(*d);
    if (auto* d = std::get_if<Date>(&data_)) return toIsoDate(*d);
    if (auto* t = std::get_if<DateTime>(&data_)) return toIsoDateTime(*t);
    if (auto* b = std::get_if<Bytes>(&data_))
        return std::string(reinterpret_cast<const char*>(b->data()), b->size());
    return {};
}

std::int32_t Value::toInt() const
{
    if (isNull()) return 0;
    if (auto* i = std::get_if<std::int32_t>(&data_)) return *i;
    if (auto* b = std::get_if<bool>(&data_)) return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&data_)) {
        if (std::trunc(*d) != *d || *d < std::numeric_limits<std::int32_t>::min() ||
            *d > std::numeric_limits<std::int32_t>::max())
            noReading(formatDouble(*d), "integer");
        return static_cast<std::int32_t>(*d);
    }
    if (auto* s = std::get_if<std::string>(&data_)) {
        std::string_view text = trim(*s);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        std::int32_t number = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
            noReading("text " + quoted(*s), "integer");
        return number;
    }
    noReading(std::string(kindName(*kind())), "integer");
}

bool Value::toBool() const
{
    if (isNull()) return false;
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    if (auto* i = std::get_if<std::int32_t>(&data_)) return *i != 0;
    if (auto* s = std::get_if<std::string>(&data_)) {
        std::string_view text = trim(*s);
        for (std::string_view yes : {"true", "t", "1", "yes", "y", "on"})
            if (equalsIgnoringCase(text, yes)) return true;
        for (std::string_view no : {"false", "f", "0", "no", "n", "off"})
            if (equalsIgnoringCase(text, no)) return false;
        noReading("text " + quoted(*s), "Boolean");
    }
    noReading(std::string(kindName(*kind())), "Boolean");
}

double Value::toDouble() const
{
    if (isNull()) return 0.0;
    if (auto* d = std::get_if<double>(&data_)) return *d;
    if (auto* i = std::get_if<std::int32_t>(&data_)) return *i;
    if (auto* b = std::get_if<bool>(&data_)) return *b ? 1.0 : 0.0;
    if (auto* s = std::get_if<std::string>(&data_)) {
        std::string_view text = trim(*s);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double number = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
            noReading("text " + quoted(*s), "float");
        return number;
    }
    noReading(std::string(kindName(*kind())), "float");
}

Date Value::toDate() const
{
    if (auto* d = std::get_if<Date>(&data_)) return *d;
    if (auto* t = std::get_if<DateTime>(&data_)) return dateOf(*t);
    if (auto* s = std::get_if<std::string>(&data_)) {
        try {
            std::string_view text = trim(*s);
            return text.size() == 10 ? parseIsoDate(text) : dateOf(parseIsoDateTime(text));
        } catch (const DateFormatError&) {
            noReading("text " + quoted(*s), "date");
        }
    }
    if (isNull()) throw DatabaseError("a null has no date");
    noReading(std::string(kindName(*kind())), "date");
}

DateTime Value::toDateTime() const
{
    if (auto* t = std::get_if<DateTime>(&data_)) return *t;
    if (auto* d = std::get_if<Date>(&data_)) return startOfDay(*d);
    if (auto* s = std::get_if<std::string>(&data_)) {
        try {
            return parseIsoDateTime(trim(*s));
        } catch (const DateFormatError&) {
            noReading("text " + quoted(*s), "date-time");
        }
    }
    if (isNull()) throw DatabaseError("a null has no date-time");
    noReading(std::string(kindName(*kind())), "date-time");
}

Bytes Value::toBytes() const
{
    if (isNull()) return {};
    if (auto* b = std::get_if<Bytes>(&data_)) return *b;
    if (auto* s = std::get_if<std::string>(&data_)) {
        auto* first = reinterpret_cast<const std::byte*>(s->data());
        return Bytes(first, first + s->size());
    }
    noReading(std::string(kindName(*kind())), "bytes");
}

Value Value::convertedTo(FieldKind target) const
{
    if (isNull())
        return {};
    switch (target) {
    case FieldKind::Text:
    case FieldKind::LongText: return Value(toString());
    case FieldKind::Boolean: return Value(toBool());
    case FieldKind::Integer: return Value(toInt());
    case FieldKind::Float: return Value(toDouble());
    case FieldKind::Date: return Value(toDate());
    case FieldKind::DateTime: return Value(toDateTime());
    case FieldKind::Bytes: return Value(toBytes());
    }
    return {};
}

} // namespace tarvokin::db
