#include "platform/ui/grid_item_delegate.h"

#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table_view.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace tarvokin::ui {

GridItemDelegate::GridItemDelegate(GridTableView *grid) : QStyledItemDelegate(grid), grid_(grid) {}

const style::GridStyle &GridItemDelegate::cellStyle(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const style::GridStyleSheet &sheet = grid_->gridStyleSheet();
    if (index.data(GroupRowRole).toBool())
        return sheet.groupRows;
    if (option.state & QStyle::State_Selected)
        return grid_->hasGridFocus() ? sheet.selection : sheet.inactiveSelection;
    const style::GridStyle &parity = index.row() % 2 == 0 ? sheet.evenRows : sheet.oddRows;
    return parity.background.isValid() ? parity : sheet.content;
}

QStyleOptionViewItem GridItemDelegate::paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                                       const QModelIndex &index) const
{
    const style::GridStyleSheet &sheet = grid_->gridStyleSheet();
    const style::GridStyle &style = cellStyle(option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QColor background = style.background.isValid() ? style.background : sheet.content.background;
    if (background.isValid())
        painter->fillRect(opt.rect, background);
    QColor text = style.text.isValid() ? style.text : sheet.content.text;
    if (!text.isValid())
        text = Qt::black;
    opt.palette.setColor(QPalette::Text, text);
    opt.palette.setColor(QPalette::WindowText, text);
    opt.backgroundBrush = Qt::NoBrush;
    opt.state &= ~QStyle::State_Selected;
    opt.font = grid_->gridFont(sheet.content.bold);
    opt.fontMetrics = QFontMetrics(opt.font);
    return opt;
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(GroupRowRole).toBool()) {
        paintGroupRow(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = paintBackground(painter, option, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void GridItemDelegate::paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem opt = paintBackground(painter, option, index);
    painter->save();
    // An expand sign, then "caption : value (count)".
    const QRect box(opt.rect.left() + 4, opt.rect.center().y() - 4, 9, 9);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    painter->setPen(Qt::black);
    painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    if (!grid_->isGroupExpanded(index.row()))
        painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    painter->setFont(grid_->gridFont(true));
    painter->setPen(opt.palette.color(QPalette::Text));
    painter->drawText(opt.rect.adjusted(box.right() + 6, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    if (opt.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(opt.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    opt.font = grid_->gridFont(false);
    opt.fontMetrics = QFontMetrics(opt.font);
    return QStyledItemDelegate::sizeHint(opt, index);
}

} // namespace tarvokin::ui
