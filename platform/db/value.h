#pragma once

#include "common/dates.h"
#include "platform/db/field_kind.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvokin::db {

// Raw bytes of a bytes (bytea) value; never text.
using Bytes = std::vector<std::byte>;

// One field or parameter value: null, or a value of one of the kinds. Texts are UTF-8.
class Value {
public:
    Value() = default;
    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(const char* text) : data_(std::string(text)) {}
    Value(bool flag) : data_(flag) {}
    Value(std::int32_t number) : data_(number) {}
    Value(double number) : data_(number) {}
    Value(Date date) : data_(date) {}
    Value(DateTime moment) : data_(moment) {}
    Value(Bytes bytes) : data_(std::move(bytes)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
    // The kind this value carries; nothing for null. Texts report LongText.
    std::optional<FieldKind> kind() const;

    // Readings in another form. A null reads as "", 0, false, 0.0 or no bytes; a null date or
    // date-time has no reading and throws. A value that has no reading of the asked form (text
    // that is not a number, a date read as an integer) throws DatabaseError.
    std::string toString() const;
    std::int32_t toInt() const;
    bool toBool() const;
    double toDouble() const;
    Date toDate() const;
    DateTime toDateTime() const;
    Bytes toBytes() const;

    // The text or the bytes the value holds, for reading them where they are; nullptr when it
    // holds another kind (or null). Valid while the value lives unchanged.
    const std::string* heldText() const { return std::get_if<std::string>(&data_); }
    const Bytes* heldBytes() const { return std::get_if<Bytes>(&data_); }

    // The same value held as `kind` (text "2024-05-01" as a date, 3 as 3.0); null stays null.
    // Throws DatabaseError when the value has no reading of that kind.
    Value convertedTo(FieldKind kind) const;

    // Exact: texts compare byte for byte, values of different kinds never equal.
    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, std::string, bool, std::int32_t, double, Date, DateTime, Bytes> data_;
};

} // namespace tarvokin::db
