// A query's edits and their write-back to the update table: assignments, new rows, post by key,
// cancel and delete. Opening, navigation, field values and the master link are in the query_*.cpp
// files beside this one.
#include "platform/db/query.h"

#include "platform/db/database_error.h"
#include "platform/db/pg_types.h"

#include <algorithm>

namespace tarvokin::db {
namespace {

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace

void Query::setValue(std::string_view field, Value value)
{
    requireOpen();
    if (!isEditing())
        fail("not in edit or insert mode");
    const size_t index = static_cast<size_t>(requireField(field));
    if (fields_[index].readOnly)
        fail("field " + quoted(field) + " is read-only");
    // A value of the field's own kind is kept as it came, without a copy.
    const FieldKind kind = fields_[index].kind;
    const std::optional<FieldKind> given = value.kind();
    const bool asGiven = !given || *given == kind ||
                         (*given == FieldKind::LongText && kind == FieldKind::Text);
    Value held;
    try {
        held = asGiven ? std::move(value) : value.convertedTo(kind);
    } catch (const DatabaseError& e) {
        fail("field " + quoted(field) + ": " + e.what());
    }
    rows_[static_cast<size_t>(current_)][index] = std::move(held);
    if (state_ == State::Insert)
        assigned_[index] = true;
    notify(QueryEvent::Type::RowChanged, current_);
}

void Query::append()
{
    requireOpen();
    postPending();
    addRow(recordCount());
}

void Query::insert()
{
    requireOpen();
    postPending();
    addRow(std::max(current_, 0));
}

void Query::addRow(int at)
{
    Row row(fields_.size());
    std::vector<bool> assigned(fields_.size(), false);
    if (master_ && master_->isOpen() && master_->currentRow() >= 0) {
        for (size_t i = 0; i < masterFields_.size(); ++i) {
            const std::string& target = detailFields_.empty() ? masterFields_[i] : detailFields_[i];
            const size_t index = static_cast<size_t>(requireField(target));
            try {
                row[index] = master_->value(masterFields_[i]).convertedTo(fields_[index].kind);
            } catch (const DatabaseError& e) {
                fail("field " + quoted(target) + ": " + e.what());
            }
            assigned[index] = true;
        }
    }
    rows_.insert(static_cast<size_t>(at), std::move(row));
    assigned_ = std::move(assigned);
    original_.clear();
    state_ = State::Insert;
    beforeInsert_ = current_;
    current_ = at;
    bof_ = eof_ = false;
    notify(QueryEvent::Type::RowInserted, at);
    notify(QueryEvent::Type::CurrentRowChanged, at);
    notify(QueryEvent::Type::StateChanged);
}

void Query::edit()
{
    requireOpen();
    if (isEditing())
        return;
    if (rows_.empty()) {
        append();
        return;
    }
    original_ = rows_.copy(static_cast<size_t>(current_));
    state_ = State::Edit;
    notify(QueryEvent::Type::StateChanged);
}

std::vector<int> Query::keyColumns() const
{
    if (keyFields_.empty())
        fail("no key fields are set for " + updateTable_);
    std::vector<int> columns;
    for (const std::string& name : keyFields_)
        columns.push_back(requireField(name));
    return columns;
}

Result Query::writeOne(const std::string& action, const std::string& where, const BoundValues& bound,
                       std::string_view verb)
{
    const bool update = verb == "update";
    const std::string returning = update ? " RETURNING *" : " RETURNING 1";
    Connection::Lease lease = connection_->acquire();
    Session& session = lease.session();
    auto tooMany = [&](long rows) {
        fail("the key of " + updateTable_ + " matches " + std::to_string(rows) + " rows; nothing was written");
    };
    auto gone = [&] { fail("the row to " + std::string(verb) + " is no longer in " + updateTable_); };
    if (!session.inTransaction()) {
        // One statement, which writes only when the key finds exactly one row: it commits alone,
        // and a key that finds none or several writes nothing, as a transaction rolled back would.
        const std::string matched = "\"tarvokin matched\"", written = "\"tarvokin written\"";
        Result result = session.execute(
            "WITH " + matched + " AS (SELECT count(*) AS n FROM " + updateTable_ + " WHERE " + where + "), " +
                written + " AS (" + action + " WHERE " + where + " AND (SELECT n FROM " + matched + ") = 1" +
                returning + ") SELECT (SELECT n FROM " + matched + ") AS " + matched + ", (SELECT count(*) FROM " +
                written + ") AS " + written + (update ? ", w.*" : "") + " FROM (VALUES (1)) AS one (x) LEFT JOIN " +
                written + " AS w ON true",
            bound);
        const long rows = std::stol(std::string(result.text(0, 0)));
        if (rows > 1)
            tooMany(rows);
        if (rows == 0 || result.text(0, 1) != "1")
            gone();
        return result;
    }
    // Inside a transaction of the caller's, a savepoint keeps a refused write from ending it.
    session.execute("SAVEPOINT tarvokin_write");
    try {
        Result result = session.execute(action + " WHERE " + where + (update ? returning : ""), bound);
        const int rows = result.rowsAffected();
        if (rows == 0)
            gone();
        if (rows > 1)
            tooMany(rows);
        session.execute("RELEASE SAVEPOINT tarvokin_write");
        return result;
    } catch (...) {
        try {
            session.execute("ROLLBACK TO SAVEPOINT tarvokin_write");
            session.execute("RELEASE SAVEPOINT tarvokin_write");
        } catch (const DatabaseError&) {
            // The caller's transaction is lost already; its own statements will say so.
        }
        throw;
    }
}

std::string Query::keyCondition(std::span<const Value> row, BoundValues& bound) const
{
    std::string where;
    for (int column : keyColumns()) {
        const FieldDef& field = fields_[static_cast<size_t>(column)];
        const Value& value = row[static_cast<size_t>(column)];
        if (!where.empty())
            where += " AND ";
        if (value.isNull()) {
            where += quoteIdentifier(field.name) + " IS NULL";
        } else {
            bound.add(value, field.kind);
            where += quoteIdentifier(field.name) + " = $" + std::to_string(bound.count());
        }
    }
    return where;
}

void Query::post()
{
    requireOpen();
    if (!isEditing())
        return;
    notify(QueryEvent::Type::Posting, current_);
    if (!isEditing())
        return; // a follower settled the row itself
    const std::span<Value> row = rows_[static_cast<size_t>(current_)];
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].required && !fields_[i].readOnly && row[i].isNull())
            fail("field " + quoted(fields_[i].name) + " must have a value");

    BoundValues bound;
    Result returned;
    if (state_ == State::Insert) {
        if (updateTable_.empty())
            fail("no update table is set");
        std::string columns, values;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (!assigned_[i] || fields_[i].readOnly)
                continue;
            bound.add(row[i], fields_[i].kind);
            columns += (columns.empty() ? "" : ", ") + quoteIdentifier(fields_[i].name);
            values += (values.empty() ? "$" : ", $") + std::to_string(bound.count());
        }
        const std::string sql = "INSERT INTO " + updateTable_ +
                                (columns.empty() ? " DEFAULT VALUES" : " (" + columns + ") VALUES (" + values + ")") +
                                (refreshAfterInsert_ ? " RETURNING *" : "");
        Connection::Lease lease = connection_->acquire();
        returned = lease->execute(sql, bound);
    } else {
        std::string assignments;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].readOnly || row[i] == original_[i])
                continue;
            bound.add(row[i], fields_[i].kind);
            assignments += (assignments.empty() ? "" : ", ") + quoteIdentifier(fields_[i].name) + " = $" +
                           std::to_string(bound.count());
        }
        if (!assignments.empty()) {
            if (updateTable_.empty())
                fail("no update table is set");
            const std::string where = keyCondition(original_, bound);
            returned = writeOne("UPDATE " + updateTable_ + " SET " + assignments, where, bound, "update");
        }
    }
    if (returned && returned.rows() == 1)
        takeReturned(returned, row);
    state_ = State::Browse;
    original_.clear();
    assigned_.clear();
    notify(QueryEvent::Type::RowChanged, current_);
    notify(QueryEvent::Type::StateChanged);
    catchUpWithMaster();
}

void Query::takeReturned(const Result& returned, std::span<Value> row)
{
    for (int c = 0; c < returned.columns(); ++c) {
        const int index = fieldIndex(returned.columnName(c));
        if (index < 0)
            continue;
        const FieldDef& field = fields_[static_cast<size_t>(index)];
        if (returned.isNull(0, c)) {
            row[static_cast<size_t>(index)] = Value();
            continue;
        }
        try {
            row[static_cast<size_t>(index)] = pgtype::decode(field.kind, returned.columnType(c), returned.text(0, c));
        } catch (const DatabaseError&) {
            // The row is written; a column that reads back as another kind keeps the value sent.
        }
    }
}

void Query::cancel()
{
    if (state_ == State::Edit) {
        rows_.assign(static_cast<size_t>(current_), std::move(original_));
        original_.clear();
        state_ = State::Browse;
        notify(QueryEvent::Type::RowChanged, current_);
        notify(QueryEvent::Type::StateChanged);
    } else if (state_ == State::Insert) {
        const int at = current_;
        rows_.erase(static_cast<size_t>(at));
        assigned_.clear();
        state_ = State::Browse;
        current_ = rows_.empty() ? -1 : std::clamp(beforeInsert_, 0, recordCount() - 1);
        bof_ = eof_ = rows_.empty();
        notify(QueryEvent::Type::RowRemoved, at);
        notify(QueryEvent::Type::CurrentRowChanged, current_);
        notify(QueryEvent::Type::StateChanged);
    }
    catchUpWithMaster();
}

void Query::remove()
{
    requireOpen();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (current_ < 0)
        fail("there is no row to delete");
    if (updateTable_.empty())
        fail("no update table is set");
    const std::span<const Value> keySource =
        state_ == State::Edit ? std::span<const Value>(original_) : rows_[static_cast<size_t>(current_)];
    BoundValues bound;
    const std::string where = keyCondition(keySource, bound);
    writeOne("DELETE FROM " + updateTable_, where, bound, "delete");

    const int at = current_;
    const bool wasEditing = state_ == State::Edit;
    rows_.erase(static_cast<size_t>(at));
    original_.clear();
    state_ = State::Browse;
    current_ = rows_.empty() ? -1 : std::min(at, recordCount() - 1);
    bof_ = eof_ = rows_.empty();
    notify(QueryEvent::Type::RowRemoved, at);
    notify(QueryEvent::Type::CurrentRowChanged, current_);
    if (wasEditing)
        notify(QueryEvent::Type::StateChanged);
    catchUpWithMaster();
}

void Query::postPending()
{
    if (isEditing())
        post();
}

} // namespace tarvokin::db
