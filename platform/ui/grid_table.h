#pragma once
// The table part of a grid table view: Enter moves to the next cell (and from the last cell of a
// row to the first of the next), a click on a group row's sign expands or collapses it, and the
// selection changes colour as the grid gains or loses the focus.

#include <QTableView>

namespace tarvokin::ui {

class GridTableView;

class GridTable : public QTableView {
    Q_OBJECT
public:
    explicit GridTable(GridTableView *grid);

    // Lays the header, the row indicator and the rows out again (after the header's height changed).
    void relayout() { updateGeometries(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void moveToNextCell();

    GridTableView *grid_;
};

} // namespace tarvokin::ui
