// The grid's look: its style sheet, font and row height, and whether it has the focus.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/filter_header.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/group_by_box.h"
#include "platform/ui/record_navigator.h"
#include "platform/ui/row_indicator.h"

#include <QFontMetrics>
#include <QPalette>

namespace tarvokin::ui {

QFont GridTableView::gridFont(bool bold) const
{
    QFont font(sheet_.fontFamily.isEmpty() ? QStringLiteral("Liberation Sans") : sheet_.fontFamily);
    font.setPixelSize(sheet_.fontPixelHeight > 0 ? sheet_.fontPixelHeight : 11);
    font.setBold(bold);
    return font;
}

void GridTableView::setGridStyleSheet(const style::GridStyleSheet &sheet)
{
    sheet_ = sheet;
    const QFont font = gridFont(false);
    table_->setFont(font);
    header_->setFont(gridFont(sheet_.header.bold));
    const int rowHeight = QFontMetrics(font).height() + 6;
    indicator_->setMinimumSectionSize(rowHeight);
    indicator_->setDefaultSectionSize(rowHeight);
    QPalette palette = table_->palette();
    if (sheet_.background.background.isValid()) {
        palette.setColor(QPalette::Base, sheet_.background.background);
        palette.setColor(QPalette::Window, sheet_.background.background);
    }
    // Grid lines a shade darker than the rows.
    const QColor rows = sheet_.evenRows.background.isValid() ? sheet_.evenRows.background : sheet_.content.background;
    if (rows.isValid())
        palette.setColor(QPalette::Mid, rows.darker(118));
    table_->setPalette(palette);
    header_->rebuildEditors();
    header_->updateGeometry();
    table_->relayout();
    groupByBox_->updateGeometry();
    navigator_->updateInfo();
    update();
    table_->viewport()->update();
}

bool GridTableView::hasGridFocus() const
{
    return table_->hasFocus();
}

} // namespace tarvokin::ui
