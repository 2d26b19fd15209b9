#pragma once

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A table of text fields held in memory, filled by its owner: closing drops the rows, and a row
// appended is kept only once posted. Field names compare exactly.
class MemoryTable {
public:
    explicit MemoryTable(std::vector<std::string> fields) : fields_(std::move(fields)) {}

    const std::vector<std::string> &fields() const { return fields_; }
    bool isOpen() const { return open_; }
    void open() { open_ = true; }
    void close()
    {
        open_ = false;
        rows_.clear();
        pending_.reset();
    }
    // Opens the table when closed; a row appended before and not posted is dropped.
    void append()
    {
        open();
        pending_ = std::vector<std::string>(fields_.size());
    }
    // Throws std::logic_error when no row is being appended or the field does not exist.
    void setString(const std::string &field, std::string value)
    {
        if (!pending_)
            throw std::logic_error("MemoryTable: no row is being appended");
        (*pending_)[index(field)] = std::move(value);
    }
    void post()
    {
        if (pending_)
            rows_.push_back(std::move(*pending_));
        pending_.reset();
    }

    int recordCount() const { return static_cast<int>(rows_.size()); }
    // 0 <= row < recordCount().
    const std::string &value(int row, const std::string &field) const { return rows_.at(row).at(index(field)); }

private:
    std::size_t index(const std::string &field) const
    {
        const auto found = std::find(fields_.begin(), fields_.end(), field);
        if (found == fields_.end())
            throw std::logic_error("MemoryTable: no field " + field);
        return static_cast<std::size_t>(found - fields_.begin());
    }

    std::vector<std::string> fields_;
    std::vector<std::vector<std::string>> rows_;
    std::optional<std::vector<std::string>> pending_;
    bool open_ = false;
};
