#pragma once
// Draws the buttons of a button column in every data row and presses them: a click on a button
// calls the view's handler with the row and the button's index. A tooltip over a button shows
// its hint.

#include "platform/ui/grid_item_delegate.h"

#include <QPersistentModelIndex>
#include <QRect>

#include <functional>
#include <vector>

namespace tarvokin::ui {

class GridColumn;

class ButtonColumnDelegate : public GridItemDelegate {
    Q_OBJECT
public:
    using ClickHandler = std::function<void(const QModelIndex &index, int buttonIndex)>;

    ButtonColumnDelegate(GridTableView *grid, GridColumn *column, ClickHandler onClick);

    // Where each button stands in a cell of `cell`'s size, in button order.
    std::vector<QRect> buttonRects(const QRect &cell) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    int buttonAt(const QRect &cell, const QPoint &point) const;

    GridColumn *column_;
    ClickHandler onClick_;
    QPersistentModelIndex pressedIndex_;
    int pressedButton_ = -1;
};

} // namespace tarvokin::ui
