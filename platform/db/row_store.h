#pragma once

#include "platform/db/value.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tarvokin::db {

// The rows of an open query, all of one width, held one after another in a single block: no
// allocation and no bookkeeping per row. A row is a span over its values, valid until rows are
// added or removed.
class RowStore {
public:
    RowStore() = default;
    explicit RowStore(std::size_t width) : width_(width) {}

    std::size_t width() const { return width_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    std::span<Value> operator[](std::size_t row) { return {values_.data() + row * width_, width_}; }
    std::span<const Value> operator[](std::size_t row) const { return {values_.data() + row * width_, width_}; }

    void reserve(std::size_t rows) { values_.reserve(rows * width_); }
    // A row of nulls at the end.
    std::span<Value> addRow()
    {
        values_.resize(values_.size() + width_);
        ++count_;
        return (*this)[count_ - 1];
    }
    // `values` must have the store's width.
    void insert(std::size_t at, std::vector<Value> values)
    {
        values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at * width_), std::make_move_iterator(values.begin()),
                       std::make_move_iterator(values.end()));
        ++count_;
    }
    void assign(std::size_t row, std::vector<Value> values)
    {
        std::span<Value> target = (*this)[row];
        for (std::size_t i = 0; i < width_; ++i)
            target[i] = std::move(values[i]);
    }
    std::vector<Value> copy(std::size_t row) const
    {
        std::span<const Value> source = (*this)[row];
        return {source.begin(), source.end()};
    }
    void erase(std::size_t row)
    {
        const auto first = values_.begin() + static_cast<std::ptrdiff_t>(row * width_);
        values_.erase(first, first + static_cast<std::ptrdiff_t>(width_));
        --count_;
    }
    void clear()
    {
        values_.clear();
        values_.shrink_to_fit();
        count_ = 0;
    }

private:
    std::size_t width_ = 0;
    std::size_t count_ = 0;
    std::vector<Value> values_;
};

} // namespace tarvokin::db
