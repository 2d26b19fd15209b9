/*
 * Lays out a column's buttons inside each cell, paints them as push buttons, and turns mouse
 * presses and releases into clicks. Painting, pressing, releasing and tooltips all call
 * buttonRects on the cell rectangle, so what is hit is what is drawn. A press records the row and
 * button in pressedIndex_ and pressedButton_, which paint reads to draw that button sunken. A
 * release over the same button clears them and calls the click handler. Group rows are left to the
 * base delegate.
 */
#include "platform/ui/button_column_delegate.h"

#include "platform/ui/grid_column.h"
#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace tarvokin::ui {

ButtonColumnDelegate::ButtonColumnDelegate(GridTableView *grid, GridColumn *column, ClickHandler onClick)
    : GridItemDelegate(grid), column_(column), onClick_(std::move(onClick))
{
}

// Each button is its caption's width plus 12 pixels, with 1 pixel of margin on every side of the
// cell.
std::vector<QRect> ButtonColumnDelegate::buttonRects(const QRect &cell) const
{
    const auto &buttons = column_->buttons();
    std::vector<QRect> rects;
    if (buttons.empty())
        return rects;
    const QFontMetrics metrics(grid()->gridFont(false));
    std::vector<int> widths;
    int total = 0;
    for (const GridButton &button : buttons) {
        widths.push_back(metrics.horizontalAdvance(button.caption) + 12);
        total += widths.back();
    }
    // At least 1, so a cell narrower than its margins still gives positive widths; total is never
    // zero here, since each button adds 12.
    const int room = std::max(cell.width() - 2, 1);
    if (total > room) {
        // Too narrow for every caption: the buttons share the cell in proportion.
        int given = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            // The last button takes what is left, so rounding loss lands on it and the widths sum
            // to room exactly: widths 40 and 60, room 50 give 20, then 50 - 20 = 30.
            widths[i] = i + 1 == widths.size() ? room - given : widths[i] * room / total;
            given += widths[i];
        }
        total = room;
    }
    // Right-aligned, the row ends at right() - 1, because QRect::right() is left + width - 1: the
    // same 1-pixel margin as on the left.
    int x = column_->buttonsAlignedLeft() ? cell.left() + 1 : cell.right() - total;
    for (int width : widths) {
        rects.emplace_back(x, cell.top() + 1, width, std::max(cell.height() - 2, 1));
        x += width;
    }
    return rects;
}

int ButtonColumnDelegate::buttonAt(const QRect &cell, const QPoint &point) const
{
    const std::vector<QRect> rects = buttonRects(cell);
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point))
            return static_cast<int>(i);
    return -1;
}

void ButtonColumnDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(GroupRowRole).toBool()) {
        GridItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = paintBackground(painter, option, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const std::vector<QRect> rects = buttonRects(option.rect);
    const auto &buttons = column_->buttons();
    painter->save();
    for (size_t i = 0; i < rects.size(); ++i) {
        QStyleOptionButton button;
        button.rect = rects[i];
        button.text = buttons[i].caption;
        button.fontMetrics = QFontMetrics(opt.font);
        button.palette = QApplication::palette();
        button.state = QStyle::State_Enabled;
        // The persistent index follows the row if rows move between press and release.
        const bool pressed = pressedIndex_ == index && pressedButton_ == static_cast<int>(i);
        button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
        if (buttons[i].isDefault)
            button.features |= QStyleOptionButton::DefaultButton;
        painter->setFont(opt.font);
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
    painter->restore();
}

bool ButtonColumnDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (index.data(GroupRowRole).toBool())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A double-click counts as another press, so its second click can complete a second click of
    // the button.
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Both the event position and option.rect are in viewport coordinates.
        const int button = buttonAt(option.rect, mouse->position().toPoint());
        if (button < 0)
            return false;
        pressedIndex_ = index;
        pressedButton_ = button;
        // Repaints only the pressed cell, so the button is drawn sunken.
        grid()->table()->viewport()->update(option.rect);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release counts only over the same row and button as the press; anywhere else it just
        // cancels the press.
        const bool same = pressedIndex_ == index && pressedButton_ >= 0 &&
                          buttonAt(option.rect, mouse->position().toPoint()) == pressedButton_;
        const int button = pressedButton_;
        // The press is cleared before the handler runs, so the handler sees no press in progress.
        pressedIndex_ = QPersistentModelIndex();
        pressedButton_ = -1;
        if (!same)
            return false;
        onClick_(index, button);
        return true;
    }
    default:
        return false;
    }
}

bool ButtonColumnDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && !index.data(GroupRowRole).toBool()) {
        const int button = buttonAt(option.rect, event->pos());
        // A button without a hint falls through to the base delegate's tooltip.
        if (button >= 0 && !column_->buttons()[static_cast<size_t>(button)].hint.isEmpty()) {
            QToolTip::showText(event->globalPos(), column_->buttons()[static_cast<size_t>(button)].hint, view);
            return true;
        }
    }
    return GridItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tarvokin::ui
