#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string_view>

namespace tarvokin::db {

// The rows and status of one executed statement. Owns its PGresult (cleared when the last copy
// goes) and stays valid after its connection is closed.
class Result {
public:
    Result() = default;
    // Takes ownership at once, so nothing between libpq and here can leak it.
    explicit Result(PGresult* owned) : handle_(owned, &PQclear) {}

    explicit operator bool() const { return handle_ != nullptr; }
    PGresult* get() const { return handle_.get(); }

    int rows() const { return handle_ ? PQntuples(handle_.get()) : 0; }
    int columns() const { return handle_ ? PQnfields(handle_.get()) : 0; }
    std::string_view columnName(int column) const { return PQfname(handle_.get(), column); }
    Oid columnType(int column) const { return PQftype(handle_.get(), column); }
    bool isNull(int row, int column) const { return PQgetisnull(handle_.get(), row, column) != 0; }
    // The value in text form; "" for a null.
    std::string_view text(int row, int column) const
    {
        return {PQgetvalue(handle_.get(), row, column),
                static_cast<size_t>(PQgetlength(handle_.get(), row, column))};
    }
    // Rows an INSERT, UPDATE, DELETE (and similar) touched; 0 for other statements.
    int rowsAffected() const;

private:
    std::shared_ptr<PGresult> handle_;
};

} // namespace tarvokin::db
