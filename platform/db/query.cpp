#include "platform/db/query.h"

#include "platform/db/database_error.h"
#include "platform/db/pg_types.h"

#include <algorithm>
#include <exception>

namespace tarvokin::db {
namespace {

const Value& nullValue()
{
    static const Value null;
    return null;
}

} // namespace

std::string Query::quoted(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

Query::Query(Connection& connection, std::string name, std::string_view sql)
    : connection_(&connection), name_(std::move(name))
{
    setSql(sql);
}

Query::Query(Connection& connection, std::string name, std::string_view sql, std::vector<FieldDef> fields)
    : Query(connection, std::move(name), sql)
{
    setFields(std::move(fields));
}

Query::~Query()
{
    masterSubscription_.reset();
    try {
        notify(QueryEvent::Type::Destroyed);
    } catch (...) {
        // Followers only drop references here; a failure among them changes nothing for us.
    }
}

void Query::fail(const std::string& message) const
{
    throw DatabaseError(name_ + ": " + message);
}

void Query::requireOpen() const
{
    if (state_ == State::Closed)
        fail("the query is not open");
}

int Query::fieldIndex(std::string_view name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (sameName(fields_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int Query::requireField(std::string_view name) const
{
    int index = fieldIndex(name);
    if (index < 0)
        fail("no field " + quoted(name));
    return index;
}

void Query::setConnection(Connection& connection)
{
    close();
    connection_ = &connection;
}

void Query::setSql(std::string_view sql)
{
    close();
    sql_ = NamedSql(sql);
    params_.reset(sql_.names());
}

Parameter& Query::param(std::string_view name)
{
    return params_.get(name, name_);
}

void Query::setFields(std::vector<FieldDef> fields)
{
    close();
    declared_ = std::move(fields);
    fields_ = declared_;
}

void Query::addField(FieldDef field)
{
    close();
    declared_.push_back(std::move(field));
    fields_ = declared_;
}

void Query::setMaster(Query& master, std::vector<std::string> masterFields,
                      std::vector<std::string> detailFields)
{
    if (&master == this)
        fail("a query cannot be its own master");
    if (!detailFields.empty() && detailFields.size() != masterFields.size())
        fail("master and detail field lists differ in length");
    clearMaster();
    master_ = &master;
    masterFields_ = std::move(masterFields);
    detailFields_ = std::move(detailFields);
    masterSubscription_ = master.subscribe([this](const QueryEvent& event) { onMasterEvent(event); });
    rerunForMaster();
}

void Query::clearMaster()
{
    masterSubscription_.reset();
    master_ = nullptr;
    masterFields_.clear();
    detailFields_.clear();
    lastMasterValues_.clear();
}

std::vector<Value> Query::masterKeyValues() const
{
    std::vector<Value> values;
    const bool onRow = master_ && master_->isOpen() && master_->currentRow() >= 0;
    for (const std::string& field : masterFields_)
        values.push_back(onRow ? master_->value(field) : Value());
    return values;
}

void Query::bindMasterValues()
{
    std::vector<Value> values = masterKeyValues();
    for (size_t i = 0; i < masterFields_.size(); ++i) {
        Parameter& parameter = param(masterFields_[i]);
        parameter.setValue(values[i]);
        if (values[i].isNull()) {
            int index = master_->isOpen() ? master_->fieldIndex(masterFields_[i]) : -1;
            if (index >= 0)
                parameter.setKind(master_->field(index).kind);
        }
    }
    lastMasterValues_ = std::move(values);
}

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

void Query::rerunForMaster()
{
    if (!isOpen())
        return;
    if (isEditing() && pendingOnMasterChange_ == PendingOnMasterChange::Post) {
        try {
            post();
        } catch (...) {
            behindMaster_ = true;
            throw;
        }
    }
    const bool wasEditing = isEditing();
    takeRows(fetch());
    notify(QueryEvent::Type::Refreshed);
    if (wasEditing)
        notify(QueryEvent::Type::StateChanged);
}

void Query::catchUpWithMaster()
{
    if (!behindMaster_ || isEditing())
        return;
    behindMaster_ = false;
    rerunForMaster();
}

void Query::onMasterEvent(const QueryEvent& event)
{
    switch (event.type) {
    case QueryEvent::Type::Destroyed:
        master_ = nullptr;
        masterSubscription_.reset();
        break;
    case QueryEvent::Type::Opened:
    case QueryEvent::Type::Closed:
    case QueryEvent::Type::Refreshed:
    case QueryEvent::Type::CurrentRowChanged:
        rerunForMaster();
        break;
    case QueryEvent::Type::RowChanged:
    case QueryEvent::Type::StateChanged:
        // A post may have changed the key of the master's current row; typing does not count.
        if (isOpen() && master_->state() == State::Browse && masterKeyValues() != lastMasterValues_)
            rerunForMaster();
        break;
    default:
        break;
    }
}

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

const Value& Query::valueAt(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        fail("no value at row " + std::to_string(row) + ", column " + std::to_string(column));
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

const Value& Query::value(std::string_view field) const
{
    requireOpen();
    const int index = requireField(field);
    if (current_ < 0)
        return nullValue();
    return rows_[static_cast<size_t>(current_)][static_cast<size_t>(index)];
}

template <typename F>
auto Query::reading(std::string_view field, F read) const
{
    const Value& v = value(field);
    try {
        return read(v);
    } catch (const DatabaseError& e) {
        fail("field " + quoted(field) + ": " + e.what());
    }
}

std::string Query::asString(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toString(); });
}

std::int32_t Query::asInt(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toInt(); });
}

bool Query::asBool(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toBool(); });
}

double Query::asDouble(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toDouble(); });
}

Date Query::asDate(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toDate(); });
}

DateTime Query::asDateTime(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toDateTime(); });
}

Bytes Query::asBytes(std::string_view field) const
{
    return reading(field, [](const Value& v) { return v.toBytes(); });
}

Subscription Query::subscribe(std::function<void(const QueryEvent&)> observer)
{
    auto entry = std::make_shared<Observer>(Observer{std::move(observer)});
    observers_->push_back(entry);
    std::weak_ptr<Observers> list = observers_;
    return Subscription([list, entry] {
        entry->active = false;
        if (auto observers = list.lock())
            observers->erase(std::remove(observers->begin(), observers->end(), entry), observers->end());
    });
}

void Query::notify(QueryEvent::Type type, int row)
{
    // Every follower hears every event even when one of them fails; the first failure is raised
    // afterwards, so a detail's failed re-run still reaches the caller.
    const Observers snapshot = *observers_;
    std::exception_ptr failure;
    for (const auto& entry : snapshot) {
        if (!entry->active)
            continue;
        try {
            entry->callback(QueryEvent{type, row});
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tarvokin::db
