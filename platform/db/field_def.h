#pragma once

#include "platform/db/field_kind.h"

#include <string>

namespace tarvokin::db {

// A field that a query declares for its result, or one it inferred from the result when it
// declares none.
struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::LongText;
    // Maximum characters of a Text field; 0 for every other kind. Informative only: it is neither
    // compared with the result nor enforced on assignment (the database refuses what it cannot hold).
    int size = 0;
    // Posting a row whose required field is null fails before anything is sent.
    bool required = false;
    // Never assigned through the query and never written back (computed or joined columns).
    bool readOnly = false;

    static FieldDef text(std::string name, int size) { return {std::move(name), FieldKind::Text, size}; }
    static FieldDef longText(std::string name) { return {std::move(name), FieldKind::LongText}; }
    static FieldDef boolean(std::string name) { return {std::move(name), FieldKind::Boolean}; }
    static FieldDef integer(std::string name) { return {std::move(name), FieldKind::Integer}; }
    static FieldDef floating(std::string name) { return {std::move(name), FieldKind::Float}; }
    static FieldDef date(std::string name) { return {std::move(name), FieldKind::Date}; }
    static FieldDef dateTime(std::string name) { return {std::move(name), FieldKind::DateTime}; }
    static FieldDef bytes(std::string name) { return {std::move(name), FieldKind::Bytes}; }

    // Chainable flags: FieldDef::date("data_doc").asRequired().
    FieldDef asRequired() const { FieldDef f = *this; f.required = true; return f; }
    FieldDef asReadOnly() const { FieldDef f = *this; f.readOnly = true; return f; }
};

} // namespace tarvokin::db
