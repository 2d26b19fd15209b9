#pragma once

#include "platform/db/value.h"

#include <optional>
#include <string>

namespace tarvokin::db {

// One named input of a statement. Its kind decides the type it is sent as; a parameter given a
// kind but no value is a typed null, and one with neither leaves the type to the server.
class Parameter {
public:
    explicit Parameter(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    std::optional<FieldKind> kind() const { return kind_; }
    const Value& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }

    // Each typed setter also sets the kind, as does a non-null Value.
    void setValue(Value value);
    void setString(std::string text) { set(Value(std::move(text)), FieldKind::LongText); }
    void setInt(std::int32_t number) { set(Value(number), FieldKind::Integer); }
    void setBool(bool flag) { set(Value(flag), FieldKind::Boolean); }
    void setDouble(double number) { set(Value(number), FieldKind::Float); }
    void setDate(Date date) { set(Value(date), FieldKind::Date); }
    void setDateTime(DateTime moment) { set(Value(moment), FieldKind::DateTime); }
    void setBytes(Bytes bytes) { set(Value(std::move(bytes)), FieldKind::Bytes); }
    // Null, keeping the kind (so still typed when it had one).
    void setNull() { value_ = Value(); }
    // Sends the value as `kind` from now on, converting what it holds; throws DatabaseError when
    // the value has no reading of that kind.
    void setKind(FieldKind kind);

private:
    void set(Value value, FieldKind kind);

    std::string name_;
    std::optional<FieldKind> kind_;
    Value value_;
};

} // namespace tarvokin::db
