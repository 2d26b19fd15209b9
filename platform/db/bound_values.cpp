#include "platform/db/bound_values.h"

#include "platform/db/pg_types.h"

namespace tarvokin::db {

void BoundValues::append(const Value& value, std::optional<FieldKind> kind, bool readInPlace)
{
    if (!kind)
        kind = value.kind();
    types_.push_back(kind ? pgtype::typeOf(*kind) : 0);
    nulls_.push_back(value.isNull());
    const bool asText = kind == FieldKind::Text || kind == FieldKind::LongText;
    if (value.isNull()) {
        texts_.emplace_back();
        inPlace_.push_back(nullptr);
        lengths_.push_back(0);
        formats_.push_back(0);
    } else if (const std::string* text = value.heldText(); text && asText && readInPlace) {
        texts_.emplace_back();
        inPlace_.push_back(text->c_str());
        lengths_.push_back(0);
        formats_.push_back(0);
    } else if (*kind == FieldKind::Bytes) {
        // bytea goes in binary form: the bytes as they are, with their length.
        if (const Bytes* held = value.heldBytes(); held && readInPlace) {
            texts_.emplace_back();
            inPlace_.push_back(reinterpret_cast<const char*>(held->data()));
            lengths_.push_back(static_cast<int>(held->size()));
        } else {
            Bytes bytes = value.toBytes();
            texts_.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            inPlace_.push_back(nullptr);
            lengths_.push_back(static_cast<int>(bytes.size()));
        }
        formats_.push_back(1);
    } else {
        texts_.push_back(pgtype::encode(value, *kind));
        inPlace_.push_back(nullptr);
        lengths_.push_back(0);
        formats_.push_back(0);
    }
}

const char* const* BoundValues::values() const
{
    pointers_.clear();
    for (size_t i = 0; i < texts_.size(); ++i)
        pointers_.push_back(nulls_[i] ? nullptr : inPlace_[i] ? inPlace_[i] : texts_[i].c_str());
    return pointers_.data();
}

} // namespace tarvokin::db
