#pragma once

#include "platform/db/connection.h"
#include "platform/db/named_sql.h"
#include "platform/db/parameter_list.h"
#include "platform/db/result.h"

#include <string>
#include <string_view>

namespace tarvokin::db {

// A statement with `:name` parameters, run on a connection under a name that prefixes the errors
// of its parameters. SqlStatement and StoredProc say what a run yields.
class NamedStatement {
public:
    NamedStatement(Connection& connection, std::string name, std::string_view sql);

    const std::string& name() const { return name_; }
    const std::string& sql() const { return sql_.original(); }
    // Parameters whose name stays keep their value.
    void setSql(std::string_view sql);

    ParameterList& params() { return params_; }
    // Throws when the text has no such parameter.
    Parameter& param(std::string_view name);

protected:
    ~NamedStatement() = default;

    // Binds the parameters and runs the text once, the connection's session held for the run
    // only; throws DatabaseError with the server's message and SQLSTATE.
    Result run();

private:
    Connection* connection_;
    std::string name_;
    NamedSql sql_;
    ParameterList params_;
};

} // namespace tarvokin::db
