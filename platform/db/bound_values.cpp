#include "platform/db/bound_values.h"

#include "platform/db/pg_types.h"

namespace tarvokin::db {

void BoundValues::add(const Value& value, std::optional<FieldKind> kind)
{
    if (!kind)
        kind = value.kind();
    types_.push_back(kind ? pgtype::typeOf(*kind) : 0);
    nulls_.push_back(value.isNull());
    if (value.isNull()) {
        texts_.emplace_back();
        lengths_.push_back(0);
        formats_.push_back(0);
    } else if (*kind == FieldKind::Bytes) {
        // bytea goes in binary form: the bytes as they are, with their length.
        Bytes bytes = value.toBytes();
        texts_.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        lengths_.push_back(static_cast<int>(bytes.size()));
        formats_.push_back(1);
    } else {
        texts_.push_back(pgtype::encode(value, *kind));
        lengths_.push_back(0);
        formats_.push_back(0);
    }
}

const char* const* BoundValues::values() const
{
    pointers_.clear();
    for (size_t i = 0; i < texts_.size(); ++i)
        pointers_.push_back(nulls_[i] ? nullptr : texts_[i].c_str());
    return pointers_.data();
}

} // namespace tarvokin::db
