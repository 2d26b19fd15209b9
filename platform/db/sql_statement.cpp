#include "platform/db/sql_statement.h"

#include "platform/db/database_error.h"

namespace tarvokin::db {

SqlStatement::SqlStatement(Connection& connection, std::string name, std::string_view sql)
    : connection_(&connection), name_(std::move(name))
{
    setSql(sql);
}

void SqlStatement::setSql(std::string_view sql)
{
    sql_ = NamedSql(sql);
    params_.reset(sql_.names());
}

Parameter& SqlStatement::param(std::string_view name)
{
    return params_.get(name, name_);
}

void SqlStatement::execute()
{
    rowsAffected_ = 0;
    BoundValues bound;
    try {
        bound = params_.bind();
    } catch (const DatabaseError& e) {
        throw DatabaseError(name_ + ": " + e.what());
    }
    Connection::Lease lease = connection_->acquire();
    rowsAffected_ = lease->execute(sql_.text(), bound).rowsAffected();
}

} // namespace tarvokin::db
