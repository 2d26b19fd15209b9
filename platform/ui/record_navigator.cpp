#include "platform/ui/record_navigator.h"

#include "platform/ui/error_display.h"
#include "platform/ui/grid_table_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace tarvokin::ui {
namespace {

// Triangles pointing left or right, with a bar at the far end for first and last.
QIcon arrowIcon(bool right, int triangles, bool bar)
{
    QPixmap pixmap(14, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1F, 0x3F, 0x7F));
    int x = bar ? 2 : 1;
    if (bar)
        painter.drawRect(right ? 12 - 1 : 0, 1, 2, 8);
    for (int i = 0; i < triangles; ++i) {
        QPolygon t;
        const int left = right ? x : 12 - x - 5;
        if (right)
            t << QPoint(left, 1) << QPoint(left, 9) << QPoint(left + 5, 5);
        else
            t << QPoint(left + 5, 1) << QPoint(left + 5, 9) << QPoint(left, 5);
        painter.drawPolygon(t);
        x += 5;
    }
    return QIcon(pixmap);
}

} // namespace

RecordNavigator::RecordNavigator(GridTableView *grid) : QWidget(grid), grid_(grid)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    struct ButtonLayout {
        const char *name, *tip;
        bool right;
        int triangles;
        bool bar;
        void (GridTableView::*move)();
    } buttons[ButtonCount] = {
        {"First", "First", false, 1, true, &GridTableView::goToFirstRow},
        {"PriorPage", "Prior Page", false, 2, false, &GridTableView::goToPriorPage},
        {"Prior", "Prior", false, 1, false, &GridTableView::goToPriorRow},
        {"Next", "Next", true, 1, false, &GridTableView::goToNextRow},
        {"NextPage", "Next Page", true, 2, false, &GridTableView::goToNextPage},
        {"Last", "Last", true, 1, true, &GridTableView::goToLastRow},
    };
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(buttons[i].name);
        button->setToolTip(buttons[i].tip);
        button->setIcon(arrowIcon(buttons[i].right, buttons[i].triangles, buttons[i].bar));
        button->setAutoRaise(false);
        button->setFixedSize(18, 17);
        button->setFocusPolicy(Qt::NoFocus);
        const auto move = buttons[i].move;
        connect(button, &QToolButton::clicked, this, guarded([this, move](bool) { (grid_->*move)(); }));
        buttons_[i] = button;
        layout->addWidget(button);
    }
    info_ = new QLabel(this);
    info_->setObjectName("Info");
    info_->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(info_);
    layout->addStretch(1);
    connect(grid_, &GridTableView::focusedRecordChanged, this, &RecordNavigator::updateInfo);
    updateInfo();
}

QString RecordNavigator::infoText() const
{
    return info_->text();
}

void RecordNavigator::updateInfo()
{
    info_->setFont(grid_->gridFont(false));
    info_->setText(QStringLiteral("Record %1 of %2").arg(grid_->focusedRecordIndex() + 1).arg(grid_->filteredRecordCount()));
}

} // namespace tarvokin::ui
