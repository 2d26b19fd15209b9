#pragma once

#include "platform/db/connection.h"
#include "platform/db/named_sql.h"
#include "platform/db/parameter_list.h"

#include <string>
#include <string_view>

namespace tarvokin::db {

// A routine called through a statement such as "SELECT routine(:a, :b)" or
// "SELECT * FROM routine(:a, :b)", with named inputs; its output is the first column of the
// first row the statement returns.
class StoredProc {
public:
    StoredProc(Connection& connection, std::string name, std::string_view sql = {});

    const std::string& name() const { return name_; }
    const std::string& sql() const { return sql_.original(); }
    // Inputs whose name stays keep their value.
    void setSql(std::string_view sql);

    ParameterList& params() { return params_; }
    // Throws when the text has no such input.
    Parameter& param(std::string_view name);

    // Runs the routine; throws DatabaseError with the server's message and SQLSTATE.
    void execute();
    // The output of the last execute() as text; a null, or no row or column at all, reads as "".
    const std::string& output() const { return output_; }
    bool isOutputNull() const { return outputNull_; }

private:
    Connection* connection_;
    std::string name_;
    NamedSql sql_;
    ParameterList params_;
    std::string output_;
    bool outputNull_ = true;
};

} // namespace tarvokin::db
