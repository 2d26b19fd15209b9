#include "platform/ui/grouping_model.h"

#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_roles.h"

#include <algorithm>

namespace tarvokin::ui {

GroupingModel::GroupingModel(QObject *parent) : QAbstractProxyModel(parent) {}

void GroupingModel::setSourceModel(QAbstractItemModel *source)
{
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    beginResetModel();
    QAbstractProxyModel::setSourceModel(source);
    build();
    endResetModel();
    if (!source)
        return;
    // Whatever the source does, the rows are laid out anew.
    connect(source, &QAbstractItemModel::modelReset, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::layoutChanged, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::rowsInserted, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::rowsMoved, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::columnsInserted, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::columnsRemoved, this, &GroupingModel::rebuild);
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (groupColumn_ >= topLeft.column() && groupColumn_ <= bottomRight.column()) {
                    rebuild();
                    return;
                }
                const QModelIndex first = mapFromSource(topLeft), last = mapFromSource(bottomRight);
                if (first.isValid() && last.isValid() && first.row() <= last.row())
                    emit dataChanged(index(first.row(), topLeft.column()), index(last.row(), bottomRight.column()));
                else
                    rebuild();
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void GroupingModel::setGroupColumn(int column)
{
    if (column == groupColumn_)
        return;
    groupColumn_ = column;
    collapsed_.clear();
    rebuild();
}

void GroupingModel::rebuild()
{
    beginResetModel();
    build();
    endResetModel();
}

void GroupingModel::build()
{
    rows_.clear();
    groups_.clear();
    order_.clear();
    const QAbstractItemModel *source = sourceModel();
    const int count = source ? source->rowCount() : 0;
    proxyRowOf_.assign(static_cast<size_t>(count), -1);
    if (!source)
        return;
    if (groupColumn_ < 0 || groupColumn_ >= source->columnCount()) {
        for (int r = 0; r < count; ++r) {
            proxyRowOf_[static_cast<size_t>(r)] = static_cast<int>(rows_.size());
            rows_.push_back({r, -1});
            order_.push_back(r);
        }
        return;
    }

    std::vector<int> sorted(static_cast<size_t>(count));
    std::vector<QVariant> values(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        sorted[static_cast<size_t>(r)] = r;
        values[static_cast<size_t>(r)] = source->index(r, groupColumn_).data(ValueRole);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return compareCellValues(values[static_cast<size_t>(a)], values[static_cast<size_t>(b)]) < 0;
    });
    for (size_t i = 0; i < sorted.size(); ++i) {
        const int r = sorted[i];
        const QVariant &value = values[static_cast<size_t>(r)];
        if (groups_.empty() || compareCellValues(groups_.back().value, value) != 0) {
            const QModelIndex cell = source->index(r, groupColumn_);
            QString text = cell.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                text = cell.data(FilterTextRole).toString();
            groups_.push_back({value, text, 0});
            rows_.push_back({-1, static_cast<int>(groups_.size()) - 1});
        }
        Group &group = groups_.back();
        ++group.count;
        order_.push_back(r);
        if (!collapsed_.count(group.text)) {
            proxyRowOf_[static_cast<size_t>(r)] = static_cast<int>(rows_.size());
            rows_.push_back({r, static_cast<int>(groups_.size()) - 1});
        }
    }
}

bool GroupingModel::isGroupRow(int row) const
{
    return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(row)].sourceRow < 0;
}

bool GroupingModel::isExpanded(int row) const
{
    return isGroupRow(row) && !collapsed_.count(groups_[static_cast<size_t>(rows_[static_cast<size_t>(row)].group)].text);
}

void GroupingModel::setExpanded(int row, bool expanded)
{
    if (!isGroupRow(row) || isExpanded(row) == expanded)
        return;
    const QString &text = groups_[static_cast<size_t>(rows_[static_cast<size_t>(row)].group)].text;
    if (expanded)
        collapsed_.erase(text);
    else
        collapsed_.insert(text);
    rebuild();
}

void GroupingModel::expandGroupOf(int sourceRow)
{
    if (groupColumn_ < 0 || sourceRow < 0 || sourceRow >= static_cast<int>(proxyRowOf_.size()) ||
        proxyRowOf_[static_cast<size_t>(sourceRow)] >= 0)
        return;
    const QString text = sourceModel()->index(sourceRow, groupColumn_).data(Qt::DisplayRole).toString();
    const QString shown = text.isEmpty() ? sourceModel()->index(sourceRow, groupColumn_).data(FilterTextRole).toString() : text;
    collapsed_.erase(shown);
    rebuild();
}

QModelIndex GroupingModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GroupingModel::parent(const QModelIndex &) const
{
    return {};
}

int GroupingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GroupingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool GroupingModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !rows_.empty();
}

QModelIndex GroupingModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.row() >= static_cast<int>(rows_.size()))
        return {};
    const int sourceRow = rows_[static_cast<size_t>(proxyIndex.row())].sourceRow;
    return sourceRow < 0 ? QModelIndex() : sourceModel()->index(sourceRow, proxyIndex.column());
}

QModelIndex GroupingModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.row() >= static_cast<int>(proxyRowOf_.size()))
        return {};
    const int row = proxyRowOf_[static_cast<size_t>(sourceIndex.row())];
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant GroupingModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = rows_[static_cast<size_t>(index.row())];
    if (row.sourceRow >= 0)
        return QAbstractProxyModel::data(index, role);
    switch (role) {
    case GroupRowRole:
        return true;
    case QueryRowRole:
        return -1;
    case Qt::DisplayRole: {
        // On every cell: the view spans the row from its first shown column.
        const Group &group = groups_[static_cast<size_t>(row.group)];
        const QString caption = sourceModel()->headerData(groupColumn_, Qt::Horizontal).toString();
        return caption + " : " + group.text + " (" + QString::number(group.count) + ")";
    }
    default:
        return {};
    }
}

QVariant GroupingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are the source's; rows have no headers of their own.
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    return {};
}

Qt::ItemFlags GroupingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isGroupRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    return QAbstractProxyModel::flags(index);
}

} // namespace tarvokin::ui
