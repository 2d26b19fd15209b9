// Reading a query's values: any row's by position, the current row's by field name and kind.
#include "platform/db/query.h"

#include "platform/db/database_error.h"

#include <string>

namespace tarvokin::db {
namespace {

const Value& nullValue()
{
    static const Value null;
    return null;
}

} // namespace

const Value& Query::valueAt(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        fail("no value at row " + std::to_string(row) + ", column " + std::to_string(column));
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

const Value& Query::value(std::string_view field) const
{
    requireOpen();
    const int index = requireField(field);
    if (current_ < 0)
        return nullValue();
    return rows_[static_cast<size_t>(current_)][static_cast<size_t>(index)];
}

template <typename F>
auto Query::reading(std::string_view field, F read) const
{
    const Value& v = value(field);
    try {
        return read(v);
    } catch (const DatabaseError& e) {
        fail("field " + quoted(field) + ": " + e.what());
    }
}

std::string Query::asString(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toString(); });
}

std::int32_t Query::asInt(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toInt(); });
}

bool Query::asBool(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toBool(); });
}

double Query::asDouble(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toDouble(); });
}

Date Query::asDate(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toDate(); });
}

DateTime Query::asDateTime(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toDateTime(); });
}

Bytes Query::asBytes(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toBytes(); });
}

} // namespace tarvokin::db
