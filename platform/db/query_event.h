#pragma once

namespace tarvokin::db {

// What changed in a query, for those that follow it (table models, detail queries, forms).
struct QueryEvent {
    enum class Type {
        Opened,            // rows and fields are new
        Closed,            // no rows
        Refreshed,         // every row replaced by a re-run (refresh, or the master moved)
        CurrentRowChanged, // `row` is the new current row, -1 for none
        RowChanged,        // values of `row` changed (assignment, post, cancel of an edit)
        RowInserted,       // a row now stands at `row` (append, insert)
        RowRemoved,        // the row that stood at `row` is gone (delete, cancel of an insert)
        StateChanged,      // browse, edit or insert state changed
        Posting,           // `row`, being edited, is about to be written; a follower that throws
                           // keeps it from being written (it stays in editing)
        Destroyed,         // the query is being destroyed; drop every reference to it
    };

    Type type;
    int row = -1;
};

} // namespace tarvokin::db
