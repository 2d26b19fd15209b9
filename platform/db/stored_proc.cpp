#include "platform/db/stored_proc.h"

namespace tarvokin::db {

void StoredProc::execute()
{
    output_.clear();
    outputNull_ = true;
    const Result result = run();
    if (result.rows() > 0 && result.columns() > 0 && !result.isNull(0, 0)) {
        output_ = std::string(result.text(0, 0));
        outputNull_ = false;
    }
}

} // namespace tarvokin::db
