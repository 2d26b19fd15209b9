#pragma once
// The group-by box above a grid table view: a column header dragged onto it groups the rows by
// that column; the grouped column, shown in the box as a header button, dragged back onto the
// column header ungroups them.

#include <QFrame>
#include <QPoint>

namespace tarvokin::ui {

class GridTableView;

class GroupByBox : public QFrame {
    Q_OBJECT
public:
    explicit GroupByBox(GridTableView *grid);

    // The grouped column's caption; empty when the rows are not grouped.
    void setGroupedCaption(const QString &caption);
    QString groupedCaption() const { return caption_; }
    // Where the grouped column's button stands; empty when there is none.
    QRect groupedButtonRect() const;
    static QString hintText();

    QSize sizeHint() const override;

signals:
    void groupRequested(int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    GridTableView *grid_;
    QString caption_;
    QPoint pressPos_;
    bool pressedOnButton_ = false;
};

} // namespace tarvokin::ui
