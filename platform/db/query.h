#pragma once

#include "platform/db/connection.h"
#include "platform/db/field_def.h"
#include "platform/db/named_sql.h"
#include "platform/db/parameter_list.h"
#include "platform/db/query_event.h"
#include "platform/db/result.h"
#include "platform/db/row_store.h"
#include "platform/db/subscription.h"
#include "platform/db/value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvokin::db {

// A dataset over one SELECT: its rows fetched whole on open, a current row, field values by
// name, and edits written back to one table by its key.
//
// Every failure is a DatabaseError whose message starts with the query's name ("dsEu: ...")
// unless it is the server's own. Field and parameter names compare ignoring ASCII case.
//
// Declared fields: when the query declares any, opening fails unless every one of them is in the
// result with a kind it accepts (text lengths are not compared); further columns are ignored and
// the query's fields are exactly the declared ones. A query that declares none takes every
// result column, with the kind its type implies.
//
// Pending edits: moving, refreshing, appending or editing another row first posts the pending
// edit, as post() would; close() discards it, and a re-run caused by the master does what
// setPendingOnMasterChange() says.
class Query {
public:
    enum class State { Closed, Browse, Edit, Insert };

    Query(Connection& connection, std::string name, std::string_view sql = {});
    Query(Connection& connection, std::string name, std::string_view sql, std::vector<FieldDef> fields);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& name() const { return name_; }
    Connection& connection() const { return *connection_; }
    // Closes the query.
    void setConnection(Connection& connection);
    const std::string& sql() const { return sql_.original(); }
    // Closes the query; parameters whose name stays keep their value.
    void setSql(std::string_view sql);

    ParameterList& params() { return params_; }
    // Throws when the text has no such parameter.
    Parameter& param(std::string_view name);

    // Both close the query.
    void setFields(std::vector<FieldDef> fields);
    void addField(FieldDef field);
    const std::vector<FieldDef>& declaredFields() const { return declared_; }

    // The table that post() and remove() write, put into the statement as written here, and the
    // fields that find a row in it. Updates and deletes need key fields; inserts do not.
    void setUpdateTable(std::string table) { updateTable_ = std::move(table); }
    const std::string& updateTable() const { return updateTable_; }
    void setKeyFields(std::vector<std::string> fields) { keyFields_ = std::move(fields); }
    const std::vector<std::string>& keyFields() const { return keyFields_; }
    // Whether an inserted row reads back what the server stored (defaults, serials), as it does
    // unless turned off; off, the row keeps what was sent, and a large text is not received back
    // beside the one sent.
    void setRefreshAfterInsert(bool on) { refreshAfterInsert_ = on; }

    // Makes this query a detail of `master`: its parameters named as `masterFields` take the
    // values of the master's current row (nulls when it has none) on every run, and it runs again
    // whenever the master opens, closes, is re-run or moves, or the key of its current row changes
    // by a post. A new row here takes the master's `masterFields` values into `detailFields` (the
    // same names when empty). The master must outlive the link or be destroyed with it noticed.
    void setMaster(Query& master, std::vector<std::string> masterFields,
                   std::vector<std::string> detailFields = {});
    void clearMaster();
    Query* master() const { return master_; }

    // What a re-run caused by the master does with a pending edit. Discard (the default) drops
    // it. Post posts it first; when that post fails, the query keeps its rows and the pending row
    // (which belongs to the master record it was started on), the failure reaches whoever changed
    // the master, and the query runs for the master's current record once the change is posted,
    // cancelled or deleted.
    enum class PendingOnMasterChange { Discard, Post };
    void setPendingOnMasterChange(PendingOnMasterChange policy) { pendingOnMasterChange_ = policy; }
    PendingOnMasterChange pendingOnMasterChange() const { return pendingOnMasterChange_; }
    // True while a pending edit kept the query from following its master.
    bool isBehindMaster() const { return behindMaster_; }

    // Runs the statement and fetches every row; the current row is the first. No effect when
    // already open. On failure the query stays closed.
    void open();
    // Drops the rows and any pending edit.
    void close();
    bool isOpen() const { return state_ != State::Closed; }
    // Runs again with the current parameter values. The current row stays on the same record,
    // found by the key fields when set, else on the same position (clamped to the new count).
    // On failure the query keeps its previous rows.
    void refresh();
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    // The fields of the open query (the declared ones while closed).
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& field(int index) const { return fields_.at(static_cast<size_t>(index)); }
    const std::vector<FieldDef>& fields() const { return fields_; }
    // -1 when there is none.
    int fieldIndex(std::string_view name) const;

    // 0 when closed; a row being inserted counts.
    int recordCount() const { return static_cast<int>(rows_.size()); }
    // -1 when there is none.
    int currentRow() const { return current_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    // On the last row, sets eof() and stays.
    void next();
    // On the first row, sets bof() and stays.
    void prior();
    void last();
    // 0 <= row < recordCount(); throws otherwise.
    void moveTo(int row);
    // Moves to the first row whose fields equal the values exactly; false and no move when none.
    bool locate(const std::vector<std::pair<std::string, Value>>& match);

    // Any row, without moving; 0 <= row < recordCount(), 0 <= column < fieldCount().
    const Value& valueAt(int row, int column) const;

    // The current row's values. On an open query without rows every field reads as null.
    const Value& value(std::string_view field) const;
    bool isNull(std::string_view field) const { return value(field).isNull(); }
    std::string asString(std::string_view field) const;
    std::int32_t asInt(std::string_view field) const;
    bool asBool(std::string_view field) const;
    double asDouble(std::string_view field) const;
    // Throw on a null; test isNull first.
    Date asDate(std::string_view field) const;
    DateTime asDateTime(std::string_view field) const;
    Bytes asBytes(std::string_view field) const;

    // Assignments, in edit or insert state only, to fields that are not read-only. The value is
    // held as the field's kind (text "2024-05-01" in a date field becomes that date).
    void setValue(std::string_view field, Value value);
    void setString(std::string_view field, std::string text) { setValue(field, Value(std::move(text))); }
    void setInt(std::string_view field, std::int32_t number) { setValue(field, Value(number)); }
    void setBool(std::string_view field, bool flag) { setValue(field, Value(flag)); }
    void setDouble(std::string_view field, double number) { setValue(field, Value(number)); }
    void setDate(std::string_view field, Date date) { setValue(field, Value(date)); }
    void setDateTime(std::string_view field, DateTime moment) { setValue(field, Value(moment)); }
    void setBytes(std::string_view field, Bytes bytes) { setValue(field, Value(std::move(bytes))); }
    void setNull(std::string_view field) { setValue(field, Value()); }

    // A new row of nulls at the end (append) or before the current row (insert), current and in
    // insert state; a detail's new row takes the master's key values.
    void append();
    void insert();
    // Edit state on the current row; on a query without rows it appends instead.
    void edit();
    // Writes the pending row at once, each post its own statement: an INSERT of the fields
    // assigned since append, or an UPDATE of the fields changed since edit found by the row's
    // original key; values the database returns (defaults, triggers) are taken back. A required
    // field left null fails before anything is sent. Followers hear Posting first: one that throws
    // (an editor whose text names no value) fails the post with its exception. On failure the row
    // stays in edit or insert state with the values typed, and the database is unchanged. No
    // effect in browse state.
    void post();
    // Drops the pending change: an edited row gets its values back, an inserted one goes.
    void cancel();
    // Deletes the current row from the update table by its key (in insert state: cancel()).
    void remove();

    Subscription subscribe(std::function<void(const QueryEvent&)> observer);

private:
    using Row = std::vector<Value>;
    struct Fetched {
        std::vector<FieldDef> fields;
        RowStore rows;
    };
    struct Observer {
        std::function<void(const QueryEvent&)> callback;
        bool active = true;
    };
    using Observers = std::vector<std::shared_ptr<Observer>>;

    // A field's name as the errors write it: "name".
    static std::string quoted(std::string_view name);
    [[noreturn]] void fail(const std::string& message) const;
    void requireOpen() const;
    int requireField(std::string_view name) const;
    template <typename F>
    auto reading(std::string_view field, F read) const;

    Fetched fetch();
    // The fields and result columns of a fetch, checked against the declared fields.
    void describe(const Result& result, Fetched& fetched, std::vector<int>& columns) const;
    void bindMasterValues();
    std::vector<Value> masterKeyValues() const;
    void takeRows(Fetched fetched);
    void rerunForMaster();
    // Runs for the master's current record when a kept pending edit held the query back.
    void catchUpWithMaster();
    void onMasterEvent(const QueryEvent& event);
    void postPending();
    void addRow(int at);
    void setCurrent(int row, bool bof, bool eof);
    void takeReturned(const Result& returned, std::span<Value> row);
    std::vector<int> keyColumns() const;
    // "k1" = $n AND "k2" IS NULL ..., the key of `row`, its values added to `bound`.
    std::string keyCondition(std::span<const Value> row, BoundValues& bound) const;
    // Runs `action` (an UPDATE ... SET or a DELETE FROM the update table) on the rows that `where`
    // finds, writing only when it finds exactly one; `verb` is "update" or "delete". An update
    // returns the row as written.
    Result writeOne(const std::string& action, const std::string& where, const BoundValues& bound,
                    std::string_view verb);
    void notify(QueryEvent::Type type, int row = -1);

    Connection* connection_;
    std::string name_;
    NamedSql sql_;
    ParameterList params_;
    std::vector<FieldDef> declared_;
    std::string updateTable_;
    bool refreshAfterInsert_ = true;
    std::vector<std::string> keyFields_;

    Query* master_ = nullptr;
    std::vector<std::string> masterFields_;
    std::vector<std::string> detailFields_;
    std::vector<Value> lastMasterValues_;
    Subscription masterSubscription_;
    PendingOnMasterChange pendingOnMasterChange_ = PendingOnMasterChange::Discard;
    bool behindMaster_ = false;

    State state_ = State::Closed;
    std::vector<FieldDef> fields_;
    RowStore rows_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    Row original_;              // the edited row as it was (edit state)
    std::vector<bool> assigned_; // fields given a value since append (insert state)
    int beforeInsert_ = -1;      // the current row before append or insert, for cancel

    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

} // namespace tarvokin::db
