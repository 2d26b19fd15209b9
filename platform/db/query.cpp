// A query's construction, its statement, parameters and declared fields, and the events its
// followers hear. Opening, navigation, field values, the master link and the edits are in the
// query_*.cpp files beside this one.
#include "platform/db/query.h"

#include "platform/db/database_error.h"

#include <algorithm>
#include <exception>

namespace tarvokin::db {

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
