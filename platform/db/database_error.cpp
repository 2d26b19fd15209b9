#include "platform/db/database_error.h"

namespace tarvokin::db {

DatabaseError::DatabaseError(const std::string& message, std::string sqlstate, std::string detail,
                             std::string hint)
    : std::runtime_error(message), sqlstate_(std::move(sqlstate)), detail_(std::move(detail)),
      hint_(std::move(hint))
{
}

} // namespace tarvokin::db
