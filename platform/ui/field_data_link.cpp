#include "platform/ui/field_data_link.h"

#include "platform/ui/data_source.h"

#include <stdexcept>

namespace tarvokin::ui {

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent) {}

void FieldDataLink::setDataSource(DataSource *source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::queryChanged, this, &FieldDataLink::followQuery);
        connect(source_, &DataSource::queryChanged, this, &FieldDataLink::notifyChanged);
        connect(source_, &DataSource::queryEvent, this, &FieldDataLink::notifyChanged);
        connect(source_, &DataSource::queryEvent, this, [this](const db::QueryEvent &event) {
            if (event.type == db::QueryEvent::Type::RowChanged && !writing_)
                emit rowModified();
        });
        connect(source_, &QObject::destroyed, this, &FieldDataLink::followQuery);
        connect(source_, &QObject::destroyed, this, &FieldDataLink::notifyChanged);
    }
    followQuery();
    notifyChanged();
}

void FieldDataLink::setPostCheck(std::function<void()> check)
{
    postCheck_ = std::move(check);
    followQuery();
}

void FieldDataLink::followQuery()
{
    postCheckSubscription_.reset();
    db::Query *query = source_ ? source_->query() : nullptr;
    if (query && postCheck_)
        postCheckSubscription_ = query->subscribe([this](const db::QueryEvent &event) {
            if (event.type == db::QueryEvent::Type::Posting)
                postCheck_();
        });
}

void FieldDataLink::setFieldName(const QString &field)
{
    field_ = field;
    notifyChanged();
}

db::Query *FieldDataLink::activeQuery() const
{
    db::Query *query = source_ ? source_->query() : nullptr;
    if (!query || !query->isOpen() || query->fieldIndex(field_.toStdString()) < 0)
        return nullptr;
    return query;
}

db::Value FieldDataLink::value() const
{
    db::Query *query = activeQuery();
    if (!query)
        return {};
    return query->value(field_.toStdString());
}

bool FieldDataLink::canModify() const
{
    db::Query *query = activeQuery();
    if (!query || query->field(query->fieldIndex(field_.toStdString())).readOnly)
        return false;
    return query->isEditing() || source_->autoEdit();
}

void FieldDataLink::write(const db::Value &value)
{
    modify([this, &value](db::Query &query) { query.setValue(field_.toStdString(), value); });
}

void FieldDataLink::edit()
{
    modify([](db::Query &) {});
}

void FieldDataLink::modify(const std::function<void(db::Query &)> &change)
{
    if (!canModify())
        throw std::runtime_error("Field '" + field_.toStdString() + "' cannot be modified");
    db::Query *query = activeQuery();
    writing_ = true;
    try {
        if (!query->isEditing())
            query->edit();
        change(*query);
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
}

void FieldDataLink::notifyChanged()
{
    if (!writing_)
        emit changed();
}

} // namespace tarvokin::ui
