#include "platform/ui/group_by_box.h"

#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_table_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace tarvokin::ui {

GroupByBox::GroupByBox(GridTableView *grid) : QFrame(grid), grid_(grid)
{
    setAcceptDrops(true);
}

QString GroupByBox::hintText()
{
    return QStringLiteral("Drag a column header here to group by that column");
}

void GroupByBox::setGroupedCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

QSize GroupByBox::sizeHint() const
{
    return QSize(100, QFontMetrics(grid_->gridFont(true)).height() + 18);
}

QRect GroupByBox::groupedButtonRect() const
{
    if (caption_.isEmpty())
        return {};
    const int width = QFontMetrics(grid_->gridFont(true)).horizontalAdvance(caption_) + 20;
    return QRect(8, 5, width, height() - 10);
}

void GroupByBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const style::GridStyleSheet &sheet = grid_->gridStyleSheet();
    painter.fillRect(rect(), sheet.groupByBox.background.isValid() ? sheet.groupByBox.background : palette().window().color());
    painter.setPen(sheet.groupByBox.background.darker(130));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    if (caption_.isEmpty()) {
        painter.setFont(grid_->gridFont(false));
        painter.setPen(sheet.groupByBox.text.isValid() ? sheet.groupByBox.text : QColor(Qt::black));
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, hintText());
        return;
    }
    // The grouped column, drawn as its header section.
    const QRect button = groupedButtonRect();
    painter.fillRect(button, sheet.header.background);
    painter.setPen(sheet.header.background.darker(160));
    painter.drawRect(button.adjusted(0, 0, -1, -1));
    painter.setPen(sheet.header.text.isValid() ? sheet.header.text : QColor(Qt::black));
    painter.setFont(grid_->gridFont(sheet.header.bold));
    painter.drawText(button.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

void GroupByBox::mousePressEvent(QMouseEvent *event)
{
    pressPos_ = event->position().toPoint();
    pressedOnButton_ = event->button() == Qt::LeftButton && groupedButtonRect().contains(pressPos_);
    QFrame::mousePressEvent(event);
}

void GroupByBox::mouseMoveEvent(QMouseEvent *event)
{
    if (pressedOnButton_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        pressedOnButton_ = false;
        auto *mime = new QMimeData;
        mime->setData(FilterHeader::groupedMimeType, QByteArray::number(grid_->groupColumn() ? grid_->groupColumn()->index() : -1));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void GroupByBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(FilterHeader::columnMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupByBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(FilterHeader::columnMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupByBox::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(FilterHeader::columnMimeType)) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int column = event->mimeData()->data(FilterHeader::columnMimeType).toInt(&ok);
    if (!ok) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit groupRequested(column);
}

} // namespace tarvokin::ui
