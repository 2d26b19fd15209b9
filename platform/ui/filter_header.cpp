#include "platform/ui/filter_header.h"

#include "platform/ui/grid_column.h"
#include "platform/ui/grid_table_view.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace tarvokin::ui {

FilterHeader::FilterHeader(GridTableView *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeEditors);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &FilterHeader::placeEditors);
    connect(this, &QHeaderView::sectionCountChanged, this, &FilterHeader::placeEditors);
}

int FilterHeader::captionHeight() const
{
    return QFontMetrics(grid_->gridFont(true)).height() + 6;
}

QSize FilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(captionHeight() + (filterRowShown_ ? editorHeight : 0));
    return size;
}

void FilterHeader::setFilterRowShown(bool shown)
{
    filterRowShown_ = shown;
    updateGeometry();
    placeEditors();
}

QLineEdit *FilterHeader::editor(int column) const
{
    return column >= 0 && column < static_cast<int>(editors_.size()) ? editors_[static_cast<size_t>(column)] : nullptr;
}

void FilterHeader::rebuildEditors()
{
    for (QLineEdit *editor : editors_)
        delete editor;
    editors_.clear();
    const style::GridStyleSheet &sheet = grid_->gridStyleSheet();
    for (GridColumn *column : grid_->columns()) {
        QLineEdit *editor = nullptr;
        if (column->isFilterable()) {
            editor = new QLineEdit(viewport());
            editor->setObjectName(column->name() + "Filter");
            editor->setFrame(false);
            editor->setFont(grid_->gridFont(false));
            QPalette palette = editor->palette();
            if (sheet.filterBox.background.isValid())
                palette.setColor(QPalette::Base, sheet.filterBox.background);
            if (sheet.filterBox.text.isValid())
                palette.setColor(QPalette::Text, sheet.filterBox.text);
            editor->setPalette(palette);
            const int index = column->index();
            connect(editor, &QLineEdit::textChanged, this, [this, index](const QString &text) { emit filterEdited(index, text); });
        }
        editors_.push_back(editor);
    }
    placeEditors();
}

void FilterHeader::placeEditors()
{
    const int top = captionHeight();
    for (size_t c = 0; c < editors_.size(); ++c) {
        QLineEdit *editor = editors_[c];
        if (!editor)
            continue;
        const int logical = static_cast<int>(c);
        const bool shown = filterRowShown_ && logical < count() && !isSectionHidden(logical);
        if (shown)
            editor->setGeometry(sectionViewportPosition(logical) + 1, top + 1, sectionSize(logical) - 2, editorHeight - 2);
        editor->setVisible(shown);
    }
}

void FilterHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const style::GridStyleSheet &sheet = grid_->gridStyleSheet();
    const int top = captionHeight();
    painter.fillRect(QRect(0, 0, viewport()->width(), top), sheet.header.background);
    if (filterRowShown_)
        painter.fillRect(QRect(0, top, viewport()->width(), viewport()->height() - top), sheet.filterBox.background);
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical))
            continue;
        const QRect rect(sectionViewportPosition(logical), 0, sectionSize(logical), viewport()->height());
        if (rect.right() < 0 || rect.left() > viewport()->width())
            continue;
        painter.save();
        paintSection(&painter, rect, logical);
        painter.restore();
    }
}

void FilterHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const style::GridStyleSheet &sheet = grid_->gridStyleSheet();
    const QRect caption(rect.left(), rect.top(), rect.width(), captionHeight());
    painter->fillRect(caption, sheet.header.background);
    // A raised edge: light on the left, dark on the right and below.
    painter->setPen(sheet.header.background.lighter(150));
    painter->drawLine(caption.topLeft(), caption.bottomLeft());
    painter->setPen(sheet.header.background.darker(160));
    painter->drawLine(caption.topRight(), caption.bottomRight());
    painter->drawLine(caption.bottomLeft(), caption.bottomRight());

    QRect text = caption.adjusted(4, 0, -4, 0);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // A small triangle at the right: pointing up for ascending, down for descending.
        const int cx = caption.right() - 8, cy = caption.center().y();
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
        else
            arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
        painter->setPen(Qt::NoPen);
        painter->setBrush(sheet.header.text.isValid() ? sheet.header.text : QColor(Qt::black));
        painter->drawPolygon(arrow);
        text.setRight(text.right() - 12);
    }
    painter->setPen(sheet.header.text.isValid() ? sheet.header.text : QColor(Qt::black));
    const QFont font = grid_->gridFont(sheet.header.bold);
    painter->setFont(font);
    const QString label = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(label, Qt::ElideRight, text.width()));

    if (filterRowShown_) {
        const QRect strip(rect.left(), caption.bottom() + 1, rect.width(), rect.height() - caption.height());
        painter->setPen(sheet.filterBox.background.darker(130));
        painter->drawLine(strip.topRight(), strip.bottomRight());
        painter->drawLine(strip.bottomLeft(), strip.bottomRight());
    }
}

void FilterHeader::mousePressEvent(QMouseEvent *event)
{
    pressSection_ = -1;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && pos.y() < captionHeight()) {
        const int section = logicalIndexAt(pos);
        if (section >= 0) {
            const int left = sectionViewportPosition(section), right = left + sectionSize(section);
            const bool nearEdge = std::abs(pos.x() - left) < 4 || std::abs(pos.x() - right) < 4;
            if (!nearEdge) {
                pressSection_ = section;
                pressPos_ = pos;
            }
        }
    }
    QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    GridColumn *column = pressSection_ >= 0 ? grid_->columnAt(pressSection_) : nullptr;
    if (column && (event->buttons() & Qt::LeftButton) && column->isGroupable() && grid_->isGroupByBoxShown() &&
        (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        pressSection_ = -1;
        auto *mime = new QMimeData;
        mime->setData(columnMimeType, QByteArray::number(column->index()));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent *event)
{
    pressSection_ = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void FilterHeader::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(groupedMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FilterHeader::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(groupedMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FilterHeader::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(groupedMimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit ungroupRequested();
}

} // namespace tarvokin::ui
