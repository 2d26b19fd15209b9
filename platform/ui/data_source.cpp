/*
 * Holds the one query a data source follows and re-emits its events. A subscription ties the two:
 * setQuery replaces it, and the query's Destroyed event drops it.
 */
#include "platform/ui/data_source.h"

namespace tarvokin::ui {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource() = default;

void DataSource::setQuery(db::Query *query)
{
    // Setting the same query again emits nothing.
    if (query == query_)
        return;
    subscription_.reset();
    query_ = query;
    if (query_)
        subscription_ = query_->subscribe([this](const db::QueryEvent &event) {
            if (event.type == db::QueryEvent::Type::Destroyed) {
                subscription_.reset();
                query_ = nullptr;
                emit queryChanged(nullptr);
                return;
            }
            emit queryEvent(event);
        });
    emit queryChanged(query_);
}

} // namespace tarvokin::ui
