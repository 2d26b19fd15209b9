#pragma once

#include "platform/db/named_statement.h"

namespace tarvokin::db {

// A statement run for its effect (INSERT, UPDATE, DELETE, DDL...) with `:name` parameters.
class SqlStatement : public NamedStatement {
public:
    SqlStatement(Connection& connection, std::string name, std::string_view sql = {})
        : NamedStatement(connection, std::move(name), sql)
    {
    }

    // Runs once; throws DatabaseError with the server's message and SQLSTATE.
    void execute();
    // Rows the last execute() inserted, updated or deleted.
    int rowsAffected() const { return rowsAffected_; }

private:
    int rowsAffected_ = 0;
};

} // namespace tarvokin::db
