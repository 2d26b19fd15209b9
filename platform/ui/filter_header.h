#pragma once
// The column header of a grid table view: captions on top and, while the filter row is shown,
// one text editor per filterable column below them. A click on a caption asks for sorting; a
// caption dragged away offers its column for grouping; a grouped column dropped back on the
// header asks for ungrouping.

#include <QHeaderView>
#include <QPoint>

#include <vector>

class QLineEdit;

namespace tarvokin::ui {

class GridTableView;

class FilterHeader : public QHeaderView {
    Q_OBJECT
public:
    // Drag-and-drop payload: the model column, as decimal text.
    static constexpr const char *columnMimeType = "application/x-tarvokin-grid-column";
    static constexpr const char *groupedMimeType = "application/x-tarvokin-grid-grouped-column";

    explicit FilterHeader(GridTableView *grid);

    void setFilterRowShown(bool shown);
    bool isFilterRowShown() const { return filterRowShown_; }
    // The editor of a column; nullptr for a column that cannot be filtered.
    QLineEdit *editor(int column) const;
    // Creates the editors for the grid's columns.
    void rebuildEditors();
    // Height of the caption part, in pixels.
    int captionHeight() const;

    QSize sizeHint() const override;

signals:
    void filterEdited(int column, const QString &text);
    void ungroupRequested();

public slots:
    void placeEditors();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static constexpr int editorHeight = 20;

    GridTableView *grid_;
    bool filterRowShown_ = false;
    std::vector<QLineEdit *> editors_;
    QPoint pressPos_;
    int pressSection_ = -1; // a caption pressed away from the section edges, -1 otherwise
};

} // namespace tarvokin::ui
