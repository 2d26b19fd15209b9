#include "platform/ui/grid_table.h"

#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table_view.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tarvokin::ui {

GridTable::GridTable(GridTableView *grid) : QTableView(grid), grid_(grid)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
}

void GridTable::moveToNextCell()
{
    QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int columns = model()->columnCount();
    // The next visible column in the order shown, else the first of the next row.
    for (int visual = horizontalHeader()->visualIndex(current.column()) + 1; visual < columns; ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            setCurrentIndex(model()->index(current.row(), logical));
            return;
        }
    }
    if (current.row() + 1 >= model()->rowCount())
        return;
    for (int visual = 0; visual < columns; ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            setCurrentIndex(model()->index(current.row() + 1, logical));
            return;
        }
    }
}

void GridTable::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && grid_->goesToNextCellOnEnter()) {
        moveToNextCell();
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.data(GroupRowRole).toBool() &&
        (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus)) {
        grid_->setGroupExpanded(current.row(), event->key() == Qt::Key_Plus);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridTable::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.data(GroupRowRole).toBool() && event->position().x() - visualRect(index).left() < 16 &&
        event->button() == Qt::LeftButton) {
        grid_->setGroupExpanded(index.row(), !grid_->isGroupExpanded(index.row()));
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.data(GroupRowRole).toBool() && event->button() == Qt::LeftButton) {
        grid_->setGroupExpanded(index.row(), !grid_->isGroupExpanded(index.row()));
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void GridTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void GridTable::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void GridTable::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
}

} // namespace tarvokin::ui
