#pragma once
// A dataset held in memory only: named text fields, rows appended and read in order, no
// connection. Field names compare ignoring ASCII case; a name the table does not have raises
// DatabaseError "<table>: Field '<name>' not found".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvokin::db {

class MemTable {
public:
    MemTable(std::string name, std::vector<std::string> fields);

    const std::string &name() const { return name_; }
    void open() { open_ = true; }
    // Closing discards the rows and a pending append.
    void close();
    bool isOpen() const { return open_; }

    // Starts a row, empty in every field, that post() adds at the end and cancel() drops.
    void append();
    void setString(std::string_view field, std::string text);
    void post();
    void cancel() { pending_.reset(); }

    bool hasField(std::string_view field) const;

    int recordCount() const { return static_cast<int>(rows_.size()); }
    const std::string &valueAt(int row, std::string_view field) const;

private:
    std::size_t column(std::string_view field) const;
    void requireOpen() const;

    std::string name_;
    std::vector<std::string> fields_;
    std::vector<std::vector<std::string>> rows_;
    std::optional<std::vector<std::string>> pending_;
    bool open_ = false;
};

} // namespace tarvokin::db
