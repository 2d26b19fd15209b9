// The grid's filter row: a condition per column, and the current row giving way when it hides it.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"
#include "platform/ui/query_table_model.h"

#include <QLineEdit>

namespace tarvokin::ui {

void GridTableView::setFilterText(GridColumn *column, const QString &text)
{
    if (!column)
        return;
    if (QLineEdit *editor = header_->editor(column->index()); editor && editor->text() != text) {
        editor->setText(text); // applied through the editor's change
        return;
    }
    applyFilter(column->index(), text);
}

QString GridTableView::filterText(GridColumn *column) const
{
    return column ? filterModel_->columnFilter(column->index()) : QString();
}

QLineEdit *GridTableView::filterEditor(GridColumn *column) const
{
    return column ? header_->editor(column->index()) : nullptr;
}

void GridTableView::applyFilter(int column, const QString &text)
{
    syncing_ = true;
    filterModel_->setColumnFilter(column, text);
    syncing_ = false;
    // The operator narrowed the rows: a current row the filter now hides gives way to the first
    // row shown, as a click there would. This is the only move the grid makes without a click.
    db::Query *q = query();
    if (q && q->isOpen() && q->currentRow() >= 0 &&
        !filterModel_->mapFromSource(queryModel_->index(q->currentRow(), 0)).isValid()) {
        if (const std::vector<int> &order = walk().order; !order.empty()) {
            q->moveTo(order.front()); // its move focuses the row
            return;
        }
    }
    showQueryRow(q ? q->currentRow() : -1);
}

} // namespace tarvokin::ui
