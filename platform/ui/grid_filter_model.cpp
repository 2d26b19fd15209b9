#include "platform/ui/grid_filter_model.h"

#include "platform/ui/grid_roles.h"

#include <QDate>
#include <QDateTime>

namespace tarvokin::ui {

int compareCellValues(const QVariant &left, const QVariant &right)
{
    const bool leftNull = !left.isValid(), rightNull = !right.isValid();
    if (leftNull || rightNull)
        return leftNull == rightNull ? 0 : (leftNull ? -1 : 1);
    auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (left.typeId()) {
    case QMetaType::QDate:
        return order(left.toDate(), right.toDate());
    case QMetaType::QDateTime:
        return order(left.toDateTime(), right.toDateTime());
    case QMetaType::Double:
    case QMetaType::Int:
        return order(left.toDouble(), right.toDouble());
    case QMetaType::Bool:
        return order(left.toBool(), right.toBool());
    default: {
        const QString a = left.toString(), b = right.toString();
        if (const int c = a.compare(b, Qt::CaseInsensitive))
            return c;
        return a.compare(b, Qt::CaseSensitive);
    }
    }
}

GridFilterModel::GridFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(ValueRole);
    setDynamicSortFilter(true);
}

void GridFilterModel::setColumnFilter(int column, const QString &text)
{
    if (text.isEmpty())
        filters_.erase(column);
    else
        filters_[column] = text;
    invalidateRowsFilter();
}

QString GridFilterModel::columnFilter(int column) const
{
    const auto found = filters_.find(column);
    return found == filters_.end() ? QString() : found->second;
}

void GridFilterModel::clearFilters()
{
    filters_.clear();
    invalidateRowsFilter();
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    for (const auto &[column, text] : filters_) {
        const QString cell = sourceModel()->index(sourceRow, column, sourceParent).data(FilterTextRole).toString();
        if (!cell.contains(text, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool GridFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Equal values keep the query's order whichever way the column is sorted.
    if (const int c = compareCellValues(left.data(ValueRole), right.data(ValueRole)))
        return c < 0;
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

} // namespace tarvokin::ui
