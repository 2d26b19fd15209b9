// Moving a query's current row: first, next, prior, last, to a row, and to the row a match finds.
#include "platform/db/query.h"

#include "platform/db/database_error.h"

#include <string>

namespace tarvokin::db {

void Query::setCurrent(int row, bool bof, bool eof)
{
    bof_ = bof;
    eof_ = eof;
    if (row != current_) {
        current_ = row;
        notify(QueryEvent::Type::CurrentRowChanged, row);
    }
}

void Query::first()
{
    requireOpen();
    postPending();
    setCurrent(rows_.empty() ? -1 : 0, true, rows_.empty());
}

void Query::next()
{
    requireOpen();
    postPending();
    if (current_ + 1 < recordCount())
        setCurrent(current_ + 1, false, false);
    else
        setCurrent(current_, rows_.empty(), true);
}

void Query::prior()
{
    requireOpen();
    postPending();
    if (current_ > 0)
        setCurrent(current_ - 1, false, false);
    else
        setCurrent(current_, true, rows_.empty());
}

void Query::last()
{
    requireOpen();
    postPending();
    setCurrent(recordCount() - 1, rows_.empty(), true);
}

void Query::moveTo(int row)
{
    requireOpen();
    if (row < 0 || row >= recordCount())
        fail("row " + std::to_string(row) + " is out of range (" + std::to_string(recordCount()) + " rows)");
    postPending();
    setCurrent(row, false, false);
}

bool Query::locate(const std::vector<std::pair<std::string, Value>>& match)
{
    requireOpen();
    postPending();
    std::vector<std::pair<int, Value>> wanted;
    for (const auto& [name, value] : match) {
        int index = requireField(name);
        try {
            wanted.emplace_back(index, value.convertedTo(fields_[static_cast<size_t>(index)].kind));
        } catch (const DatabaseError& e) {
            fail("field " + quoted(name) + ": " + e.what());
        }
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        bool same = true;
        for (const auto& [index, value] : wanted)
            same = same && rows_[r][static_cast<size_t>(index)] == value;
        if (same) {
            setCurrent(static_cast<int>(r), false, false);
            return true;
        }
    }
    return false;
}

} // namespace tarvokin::db
