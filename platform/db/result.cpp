#include "platform/db/result.h"

#include <cstdlib>

namespace tarvokin::db {

int Result::rowsAffected() const
{
    if (!handle_)
        return 0;
    return std::atoi(PQcmdTuples(handle_.get()));
}

} // namespace tarvokin::db
