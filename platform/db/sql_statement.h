#pragma once

#include "platform/db/connection.h"
#include "platform/db/named_sql.h"
#include "platform/db/parameter_list.h"

#include <string>
#include <string_view>

namespace tarvokin::db {

// A statement run for its effect (INSERT, UPDATE, DELETE, DDL...) with `:name` parameters.
class SqlStatement {
public:
    SqlStatement(Connection& connection, std::string name, std::string_view sql = {});

    const std::string& name() const { return name_; }
    const std::string& sql() const { return sql_.original(); }
    // Parameters whose name stays keep their value.
    void setSql(std::string_view sql);

    ParameterList& params() { return params_; }
    // Throws when the text has no such parameter.
    Parameter& param(std::string_view name);

    // Runs once; throws DatabaseError with the server's message and SQLSTATE.
    void execute();
    // Rows the last execute() inserted, updated or deleted.
    int rowsAffected() const { return rowsAffected_; }

private:
    Connection* connection_;
    std::string name_;
    NamedSql sql_;
    ParameterList params_;
    int rowsAffected_ = 0;
};

} // namespace tarvokin::db
