#include "platform/db/stored_proc.h"

#include "platform/db/database_error.h"

namespace tarvokin::db {

StoredProc::StoredProc(Connection& connection, std::string name, std::string_view sql)
    : connection_(&connection), name_(std::move(name))
{
    setSql(sql);
}

void StoredProc::setSql(std::string_view sql)
{
    sql_ = NamedSql(sql);
    params_.reset(sql_.names());
}

Parameter& StoredProc::param(std::string_view name)
{
    return params_.get(name, name_);
}

void StoredProc::execute()
{
    output_.clear();
    outputNull_ = true;
    BoundValues bound;
    try {
        bound = params_.bind();
    } catch (const DatabaseError& e) {
        throw DatabaseError(name_ + ": " + e.what());
    }
    Result result;
    {
        Connection::Lease lease = connection_->acquire();
        result = lease->execute(sql_.text(), bound);
    }
    if (result.rows() > 0 && result.columns() > 0 && !result.isNull(0, 0)) {
        output_ = std::string(result.text(0, 0));
        outputNull_ = false;
    }
}

} // namespace tarvokin::db
