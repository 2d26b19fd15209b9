#pragma once

#include "platform/db/field_kind.h"
#include "platform/db/value.h"

#include <postgres_ext.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvokin::db {

// The arrays PQexecParams takes, owning their texts: every value is sent as a parameter, never
// written into the statement's text.
class BoundValues {
public:
    // Adds the next `$n`: the value sent as `kind`, or as its own kind when none is given; a null
    // without a kind goes with no type, for the server to infer. Throws DatabaseError when the
    // value has no reading of `kind`.
    void add(const Value& value, std::optional<FieldKind> kind = std::nullopt);

    int count() const { return static_cast<int>(types_.size()); }
    const Oid* types() const { return types_.data(); }
    // Valid until the next add().
    const char* const* values() const;
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    std::vector<Oid> types_;
    std::vector<std::string> texts_;
    std::vector<bool> nulls_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    mutable std::vector<const char*> pointers_;
};

} // namespace tarvokin::db
