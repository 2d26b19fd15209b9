#include "platform/db/named_statement.h"

#include "platform/db/database_error.h"

namespace tarvokin::db {

NamedStatement::NamedStatement(Connection& connection, std::string name, std::string_view sql)
    : connection_(&connection), name_(std::move(name))
{
    setSql(sql);
}

void NamedStatement::setSql(std::string_view sql)
{
    sql_ = NamedSql(sql);
    params_.reset(sql_.names());
}

Parameter& NamedStatement::param(std::string_view name)
{
    return params_.get(name, name_);
}

Result NamedStatement::run()
{
    BoundValues bound;
    try {
        bound = params_.bind();
    } catch (const DatabaseError& e) {
        throw DatabaseError(name_ + ": " + e.what());
    }
    Connection::Lease lease = connection_->acquire();
    return lease->execute(sql_.text(), bound);
}

} // namespace tarvokin::db
