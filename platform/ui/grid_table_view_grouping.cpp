// Grouping the grid's rows by a column: the grouped column, its groups opened and closed, and
// the group rows spanning the table.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/group_by_box.h"
#include "platform/ui/grouping_model.h"
#include "platform/ui/query_table_model.h"

namespace tarvokin::ui {

void GridTableView::groupBy(GridColumn *column)
{
    if (column && !column->isGroupable())
        return;
    syncing_ = true;
    if (groupColumn_)
        table_->setColumnHidden(groupColumn_->index(), false);
    groupColumn_ = column;
    groupingModel_->setGroupColumn(column ? column->index() : -1);
    if (column)
        table_->setColumnHidden(column->index(), true);
    groupByBox_->setGroupedCaption(column ? column->caption() : QString());
    updateSpans();
    syncing_ = false;
    showQueryRow(query() ? query()->currentRow() : -1);
}

GridColumn *GridTableView::groupColumn() const
{
    return groupColumn_;
}

bool GridTableView::isGroupExpanded(int viewRow) const
{
    return groupingModel_->isExpanded(viewRow);
}

void GridTableView::setGroupExpanded(int viewRow, bool expanded)
{
    if (!groupingModel_->isGroupRow(viewRow))
        return;
    syncing_ = true;
    groupingModel_->setExpanded(viewRow, expanded);
    syncing_ = false;
    // The focus stays on the query's current row while it is shown.
    const QModelIndex current = query() && query()->currentRow() >= 0
                                    ? groupingModel_->mapFromSource(filterModel_->mapFromSource(queryModel_->index(query()->currentRow(), 0)))
                                    : QModelIndex();
    syncing_ = true;
    if (current.isValid())
        table_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
    emit focusedRecordChanged();
}

void GridTableView::updateSpans()
{
    table_->clearSpans();
    int first = 0;
    while (first < groupingModel_->columnCount() && table_->isColumnHidden(first))
        ++first;
    const int span = groupingModel_->columnCount() - first;
    if (span < 1)
        return;
    for (int r = 0; r < groupingModel_->rowCount(); ++r)
        if (groupingModel_->isGroupRow(r))
            table_->setSpan(r, first, 1, span);
}

} // namespace tarvokin::ui
