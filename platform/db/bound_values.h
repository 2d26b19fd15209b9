#pragma once

#include "platform/db/field_kind.h"
#include "platform/db/value.h"

#include <postgres_ext.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvokin::db {

// The arrays PQexecParams takes: every value is sent as a parameter, never written into the
// statement's text. A text sent as text and bytes sent as bytes are not copied (a message of many
// megabytes would otherwise be held once more for each statement): they are read where `add` found
// them, so such a value must outlive every use of these arrays. Other values are encoded and kept
// here.
class BoundValues {
public:
    // Adds the next `$n`: the value sent as `kind`, or as its own kind when none is given; a null
    // without a kind goes with no type, for the server to infer. Throws DatabaseError when the
    // value has no reading of `kind`.
    void add(const Value& value, std::optional<FieldKind> kind = std::nullopt) { append(value, kind, true); }
    // The same for a value about to go: always kept here.
    void add(Value&& value, std::optional<FieldKind> kind = std::nullopt) { append(value, kind, false); }

    int count() const { return static_cast<int>(types_.size()); }
    const Oid* types() const { return types_.data(); }
    // Valid until the next add().
    const char* const* values() const;
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    void append(const Value& value, std::optional<FieldKind> kind, bool readInPlace);

    std::vector<Oid> types_;
    std::vector<std::string> texts_;       // the encoded values (empty where read in place)
    std::vector<const char*> inPlace_;     // the value read where it is, or nullptr
    std::vector<bool> nulls_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    mutable std::vector<const char*> pointers_;
};

} // namespace tarvokin::db
