#pragma once
// The row indicator of a grid table view: a narrow column left of the rows, in the style sheet's
// row-indicator colour, that marks the focused row with a triangle.

#include <QHeaderView>

namespace tarvokin::ui {

class GridTableView;

class RowIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit RowIndicator(GridTableView *grid);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    static constexpr int indicatorWidth = 12;
    GridTableView *grid_;
};

} // namespace tarvokin::ui
