// The focused row and the query's current row following each other, and a pressed button that
// makes its row current.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/grouping_model.h"
#include "platform/ui/query_table_model.h"

namespace tarvokin::ui {

void GridTableView::showQueryRow(int row)
{
    if (!query() || !query()->isOpen() || groupingModel_->columnCount() == 0) {
        syncing_ = true;
        table_->selectionModel()->clear();
        syncing_ = false;
        emit focusedRecordChanged();
        return;
    }
    QModelIndex target;
    if (row >= 0 && row < queryModel_->rowCount()) {
        const QModelIndex filtered = filterModel_->mapFromSource(queryModel_->index(row, 0));
        if (filtered.isValid()) {
            syncing_ = true;
            groupingModel_->expandGroupOf(filtered.row());
            syncing_ = false;
            target = groupingModel_->mapFromSource(filtered);
        }
    }
    if (!target.isValid()) {
        // The grid does not show the query's row (the filter hides it, or there is none): it
        // focuses nothing and leaves the query on that row.
        syncing_ = true;
        table_->selectionModel()->clear();
        syncing_ = false;
        emit focusedRecordChanged();
        return;
    }
    int column = table_->currentIndex().isValid() ? table_->currentIndex().column() : -1;
    if (column < 0 || table_->isColumnHidden(column)) {
        column = 0;
        while (column < groupingModel_->columnCount() - 1 && table_->isColumnHidden(column))
            ++column;
    }
    const QModelIndex cell = groupingModel_->index(target.row(), column);
    syncing_ = true;
    table_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
    table_->scrollTo(cell);
    emit focusedRecordChanged();
}

void GridTableView::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (syncing_)
        return;
    const int row = current.isValid() ? current.data(QueryRowRole).toInt() : -1;
    if (row >= 0 && query() && query()->isOpen() && row != query()->currentRow()) {
        try {
            query()->moveTo(row);
        } catch (...) {
            // The focus goes back to the row the query stayed on.
            showQueryRow(query()->currentRow());
            throw;
        }
    }
    emit focusedRecordChanged();
}

void GridTableView::moveToQueryRow(int row)
{
    if (!query() || !query()->isOpen() || row < 0)
        return;
    if (query()->currentRow() != row)
        query()->moveTo(row);
    else
        showQueryRow(row);
}

void GridTableView::pressButton(int viewRow, GridColumn *column, int buttonIndex)
{
    if (!column)
        return;
    const QModelIndex cell = groupingModel_->index(viewRow, column->index());
    const int row = cell.isValid() ? cell.data(QueryRowRole).toInt() : -1;
    if (row < 0)
        return;
    moveToQueryRow(row);
    emit column->buttonClick(buttonIndex);
}

} // namespace tarvokin::ui
