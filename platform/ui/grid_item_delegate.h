#pragma once
// Paints the cells of a grid table view in the colours and font of its style sheet: even and odd
// rows, the selection while the grid has the focus and while it has not, group rows.

#include <QStyledItemDelegate>

namespace tarvokin::style {
struct GridStyle;
}

namespace tarvokin::ui {

class GridTableView;

class GridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridItemDelegate(GridTableView *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    GridTableView *grid() const { return grid_; }
    // The style of the cell as it stands now (row parity, selection, focus, group row).
    const style::GridStyle &cellStyle(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Fills the cell with its background and returns the option to draw its content with.
    QStyleOptionViewItem paintBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const;

private:
    void paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    GridTableView *grid_;
};

} // namespace tarvokin::ui
