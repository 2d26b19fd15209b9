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
        connect(source_, &DataSource::queryChanged, this, &FieldDataLink::notifyChanged);
        connect(source_, &DataSource::queryEvent, this, &FieldDataLink::notifyChanged);
        connect(source_, &QObject::destroyed, this, &FieldDataLink::notifyChanged);
    }
    notifyChanged();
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
    if (!canModify())
        throw std::runtime_error("Field '" + field_.toStdString() + "' cannot be modified");
    db::Query *query = activeQuery();
    writing_ = true;
    try {
        if (!query->isEditing())
            query->edit();
        query->setValue(field_.toStdString(), value);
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
