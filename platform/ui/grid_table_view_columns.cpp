// The grid's columns: adding them, passing them to the model and the header, and the delegates
// of their buttons.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/button_column_delegate.h"
#include "platform/ui/error_display.h"
#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_item_delegate.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/query_table_model.h"

#include <algorithm>
#include <exception>

namespace tarvokin::ui {

GridColumn *GridTableView::addColumn(const QString &name, const QString &field, const QString &caption, int width)
{
    auto *column = new GridColumn(name, field, static_cast<int>(columns_.size()), this);
    column->setCaption(caption);
    column->setWidth(width);
    columns_.push_back(column);
    updateModelColumns();
    connect(column, &GridColumn::changed, this, [this, column] {
        updateModelColumns();
        applyColumn(column);
    });
    return column;
}

void GridTableView::updateModelColumns()
{
    std::vector<QueryTableModel::Column> columns;
    for (GridColumn *c : columns_)
        columns.push_back({c->field(), c->caption()});
    syncing_ = true;
    queryModel_->setColumns(std::move(columns));
    syncing_ = false;
    header_->rebuildEditors();
    for (GridColumn *c : columns_)
        applyColumn(c);
    showQueryRow(query() ? query()->currentRow() : -1);
}

void GridTableView::applyColumn(GridColumn *column)
{
    const int index = column->index();
    if (index >= header_->count())
        return;
    if (column->width() > 0)
        header_->resizeSection(index, std::max(column->width(), column->minWidth()));
    if (column->hasButtons()) {
        auto *old = table_->itemDelegateForColumn(index);
        auto *delegate = new ButtonColumnDelegate(this, column, [this, column](const QModelIndex &cell, int button) {
            try {
                pressButton(cell.row(), column, button);
            } catch (const std::exception &failure) {
                ErrorDisplay::show(failure);
            }
        });
        table_->setItemDelegateForColumn(index, delegate);
        if (old && old != delegate_)
            old->deleteLater();
    }
}

GridColumn *GridTableView::column(const QString &name) const
{
    for (GridColumn *c : columns_)
        if (c->name() == name)
            return c;
    return nullptr;
}

GridColumn *GridTableView::columnAt(int index) const
{
    return index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(index)] : nullptr;
}

} // namespace tarvokin::ui
