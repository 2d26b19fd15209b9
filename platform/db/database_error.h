#pragma once

#include <stdexcept>
#include <string>

namespace tarvokin::db {

// Every failure of the database layer: the server's own errors (with their SQLSTATE), connection
// failures (libpq's message, no SQLSTATE) and the layer's own refusals, such as a declared field
// that the result lacks or a required field left empty (no SQLSTATE either).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, std::string sqlstate = {},
                           std::string detail = {}, std::string hint = {});

    // Five characters for errors the server reported, empty otherwise.
    const std::string& sqlstate() const noexcept { return sqlstate_; }
    // The server's DETAIL and HINT lines, empty when it sent none.
    const std::string& detail() const noexcept { return detail_; }
    const std::string& hint() const noexcept { return hint_; }

private:
    std::string sqlstate_;
    std::string detail_;
    std::string hint_;
};

} // namespace tarvokin::db
