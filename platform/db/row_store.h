#pragma once

#include "platform/db/value.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace tarvokin::db {

// The rows of an open query, all of one width, held one after another in blocks of up to
// `blockRows` rows: no allocation and no bookkeeping per row, and a growing list never copies
// more than one block when it grows. A row is a span over its values, valid until rows are added
// or removed.
class RowStore {
public:
    static constexpr std::size_t blockRows = 1024;

    RowStore() = default;
    explicit RowStore(std::size_t width) : width_(width) {}

    std::size_t width() const { return width_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    std::span<Value> operator[](std::size_t row)
    {
        return {blocks_[row / blockRows].data() + (row % blockRows) * width_, width_};
    }
    std::span<const Value> operator[](std::size_t row) const
    {
        return {blocks_[row / blockRows].data() + (row % blockRows) * width_, width_};
    }

    // A row of nulls at the end.
    std::span<Value> addRow()
    {
        if (count_ % blockRows == 0) {
            blocks_.emplace_back();
            // Past the first block the list is a long one: each further block is taken whole.
            if (blocks_.size() > 1)
                blocks_.back().reserve(blockRows * width_);
        }
        std::vector<Value> &block = blocks_.back();
        block.resize(block.size() + width_);
        return (*this)[count_++];
    }
    // `values` must have the store's width.
    void insert(std::size_t at, std::vector<Value> values)
    {
        addRow();
        for (std::size_t row = count_ - 1; row > at; --row)
            moveRow(row - 1, row);
        assign(at, std::move(values));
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
    void erase(std::size_t at)
    {
        for (std::size_t row = at; row + 1 < count_; ++row)
            moveRow(row + 1, row);
        --count_;
        std::vector<Value> &last = blocks_.back();
        last.resize(last.size() - width_);
        if (count_ % blockRows == 0)
            blocks_.pop_back();
    }
    void clear()
    {
        blocks_.clear();
        blocks_.shrink_to_fit();
        count_ = 0;
    }

private:
    void moveRow(std::size_t from, std::size_t to)
    {
        std::span<Value> source = (*this)[from], target = (*this)[to];
        for (std::size_t i = 0; i < width_; ++i)
            target[i] = std::move(source[i]);
    }

    std::size_t width_ = 0;
    std::size_t count_ = 0;
    std::vector<std::vector<Value>> blocks_;
};

} // namespace tarvokin::db
