// Sorting the grid's rows by a column, and a click on a caption that asks for it.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"

#include <QApplication>

namespace tarvokin::ui {

void GridTableView::onHeaderClicked(int section)
{
    GridColumn *column = columnAt(section);
    if (!column || !column->isSortable())
        return;
    if (QApplication::keyboardModifiers() & Qt::ControlModifier)
        sortBy(nullptr);
    else if (sortColumn() == column)
        sortBy(column, sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sortBy(column, Qt::AscendingOrder);
}

void GridTableView::sortBy(GridColumn *column, Qt::SortOrder order)
{
    if (column && !column->isSortable())
        return;
    syncing_ = true;
    if (column) {
        filterModel_->sort(column->index(), order);
        header_->setSortIndicatorShown(true);
        header_->setSortIndicator(column->index(), order);
    } else {
        filterModel_->sort(-1);
        header_->setSortIndicatorShown(false);
    }
    syncing_ = false;
    header_->viewport()->update();
    showQueryRow(query() ? query()->currentRow() : -1);
}

GridColumn *GridTableView::sortColumn() const
{
    return columnAt(filterModel_->sortColumn());
}

Qt::SortOrder GridTableView::sortOrder() const
{
    return filterModel_->sortOrder();
}

} // namespace tarvokin::ui
