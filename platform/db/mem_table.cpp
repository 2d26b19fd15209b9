#include "platform/db/mem_table.h"

#include "platform/db/database_error.h"

#include <algorithm>

namespace tarvokin::db {
namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

MemTable::MemTable(std::string name, std::vector<std::string> fields)
    : name_(std::move(name)), fields_(std::move(fields))
{
}

void MemTable::close()
{
    rows_.clear();
    pending_.reset();
    open_ = false;
}

void MemTable::requireOpen() const
{
    if (!open_)
        throw DatabaseError(name_ + ": Cannot perform this operation on a closed dataset");
}

bool MemTable::hasField(std::string_view field) const
{
    return std::any_of(fields_.begin(), fields_.end(), [&](const std::string &name) { return sameName(name, field); });
}

std::size_t MemTable::column(std::string_view field) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (sameName(fields_[i], field))
            return i;
    throw DatabaseError(name_ + ": Field '" + std::string(field) + "' not found");
}

void MemTable::append()
{
    requireOpen();
    pending_.emplace(fields_.size());
}

void MemTable::setString(std::string_view field, std::string text)
{
    const std::size_t at = column(field);
    if (!pending_)
        throw DatabaseError(name_ + ": Dataset not in edit or insert mode");
    (*pending_)[at] = std::move(text);
}

void MemTable::post()
{
    if (!pending_)
        throw DatabaseError(name_ + ": Dataset not in edit or insert mode");
    rows_.push_back(std::move(*pending_));
    pending_.reset();
}

const std::string &MemTable::valueAt(int row, std::string_view field) const
{
    const std::size_t at = column(field);
    return rows_.at(static_cast<std::size_t>(row))[at];
}

} // namespace tarvokin::db
