#include "platform/db/sql_statement.h"

namespace tarvokin::db {

void SqlStatement::execute()
{
    rowsAffected_ = 0;
    rowsAffected_ = run().rowsAffected();
}

} // namespace tarvokin::db
