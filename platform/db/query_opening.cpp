// A query's run: fetching and checking the result against the declared fields, open, close
// and refresh.
#include "platform/db/query.h"

#include "platform/db/database_error.h"
#include "platform/db/pg_types.h"

#include <algorithm>

namespace tarvokin::db {

void Query::describe(const Result& result, Fetched& fetched, std::vector<int>& columns) const
{
    if (declared_.empty()) {
        for (int c = 0; c < result.columns(); ++c) {
            fetched.fields.push_back({std::string(result.columnName(c)), pgtype::inferredKind(result.columnType(c))});
            columns.push_back(c);
        }
        return;
    }
    for (const FieldDef& field : declared_) {
        int column = 0;
        while (column < result.columns() && !sameName(result.columnName(column), field.name))
            ++column;
        if (column == result.columns())
            fail("declared field " + quoted(field.name) + " is missing from the result");
        if (!pgtype::accepts(field.kind, result.columnType(column)))
            fail("field " + quoted(field.name) + " is declared as " + std::string(kindName(field.kind)) +
                 " but the result delivers " + pgtype::typeName(result.columnType(column)));
        columns.push_back(column);
    }
    fetched.fields = declared_;
}

Query::Fetched Query::fetch()
{
    if (master_)
        bindMasterValues();
    BoundValues bound;
    try {
        bound = params_.bind();
    } catch (const DatabaseError& e) {
        fail(e.what());
    }
    // The rows are decoded as they arrive, one server result each: the text of the whole list is
    // never held beside its values.
    Fetched fetched;
    std::vector<int> columns;
    bool described = false;
    auto take = [&](const Result& result) {
        if (!described) {
            describe(result, fetched, columns);
            fetched.rows = RowStore(columns.size());
            described = true;
        }
        for (int r = 0; r < result.rows(); ++r) {
            std::span<Value> row = fetched.rows.addRow();
            for (size_t f = 0; f < columns.size(); ++f) {
                const int c = columns[f];
                if (result.isNull(r, c))
                    continue;
                try {
                    row[f] = pgtype::decode(fetched.fields[f].kind, result.columnType(c), result.text(r, c));
                } catch (const DatabaseError& e) {
                    fail("field " + quoted(fetched.fields[f].name) + ": " + e.what());
                }
            }
        }
    };
    {
        Connection::Lease lease = connection_->acquire();
        lease->executeRows(sql_.text(), bound, take);
    }
    return fetched;
}

void Query::takeRows(Fetched fetched)
{
    fields_ = std::move(fetched.fields);
    rows_ = std::move(fetched.rows);
    state_ = State::Browse;
    behindMaster_ = false;
    original_.clear();
    assigned_.clear();
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void Query::open()
{
    if (isOpen())
        return;
    takeRows(fetch());
    notify(QueryEvent::Type::Opened);
}

void Query::close()
{
    if (!isOpen())
        return;
    state_ = State::Closed;
    behindMaster_ = false;
    rows_.clear();
    fields_ = declared_;
    original_.clear();
    assigned_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    notify(QueryEvent::Type::Closed);
}

void Query::refresh()
{
    requireOpen();
    postPending();
    std::vector<std::pair<std::string, Value>> key;
    if (current_ >= 0)
        for (const std::string& name : keyFields_)
            if (int index = fieldIndex(name); index >= 0)
                key.emplace_back(name, rows_[static_cast<size_t>(current_)][static_cast<size_t>(index)]);
    const int position = current_;

    takeRows(fetch());

    int target = -1;
    if (!key.empty() && key.size() == keyFields_.size()) {
        std::vector<int> columns;
        for (const auto& [name, value] : key)
            columns.push_back(fieldIndex(name));
        for (size_t r = 0; r < rows_.size() && target < 0; ++r) {
            bool same = true;
            for (size_t k = 0; k < key.size() && same; ++k)
                same = columns[k] >= 0 && rows_[r][static_cast<size_t>(columns[k])] == key[k].second;
            if (same)
                target = static_cast<int>(r);
        }
    }
    if (target < 0 && !rows_.empty())
        target = std::clamp(position, 0, static_cast<int>(rows_.size()) - 1);
    current_ = target;
    bof_ = eof_ = rows_.empty();
    notify(QueryEvent::Type::Refreshed);
}

} // namespace tarvokin::db
