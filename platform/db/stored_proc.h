#pragma once

#include "platform/db/named_statement.h"

namespace tarvokin::db {

// A routine called through a statement such as "SELECT routine(:a, :b)" or
// "SELECT * FROM routine(:a, :b)", with named inputs; its output is the first column of the
// first row the statement returns.
class StoredProc : public NamedStatement {
public:
    StoredProc(Connection& connection, std::string name, std::string_view sql = {})
        : NamedStatement(connection, std::move(name), sql)
    {
    }

    // Runs the routine; throws DatabaseError with the server's message and SQLSTATE.
    void execute();
    // The output of the last execute() as text; a null, or no row or column at all, reads as "".
    const std::string& output() const { return output_; }
    bool isOutputNull() const { return outputNull_; }

private:
    std::string output_;
    bool outputNull_ = true;
};

} // namespace tarvokin::db
