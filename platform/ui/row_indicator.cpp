#include "platform/ui/row_indicator.h"

#include "platform/ui/grid_table_view.h"

#include <QPainter>
#include <QTableView>

namespace tarvokin::ui {

RowIndicator::RowIndicator(GridTableView *grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize RowIndicator::sizeHint() const
{
    return QSize(indicatorWidth, QHeaderView::sizeHint().height());
}

void RowIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QColor background = grid_->gridStyleSheet().rowIndicator.background;
    painter.fillRect(viewport()->rect(), background.isValid() ? background : palette().button().color());
    const int first = visualIndexAt(0), last = visualIndexAt(viewport()->height() - 1);
    if (first < 0)
        return;
    for (int visual = first; visual <= (last < 0 ? count() - 1 : last); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        painter.save();
        paintSection(&painter, QRect(0, sectionViewportPosition(logical), viewport()->width(), sectionSize(logical)), logical);
        painter.restore();
    }
}

void RowIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QColor background = grid_->gridStyleSheet().rowIndicator.background;
    const QColor base = background.isValid() ? background : palette().button().color();
    painter->fillRect(rect, base);
    painter->setPen(base.darker(140));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    const QModelIndex current = grid_->table()->currentIndex();
    if (current.isValid() && current.row() == logicalIndex) {
        const int cx = rect.center().x(), cy = rect.center().y();
        QPolygon arrow;
        arrow << QPoint(cx - 2, cy - 4) << QPoint(cx - 2, cy + 4) << QPoint(cx + 2, cy);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawPolygon(arrow);
    }
}

} // namespace tarvokin::ui
