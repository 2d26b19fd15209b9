#pragma once
// A grid table view over a Query, for forms: a column header with an optional filter row, sorting
// by a click on a caption, an optional group-by box, a row indicator, button columns and a record
// navigator, painted with a grid style sheet.
//
// The focused row and the query's current row follow each other: focusing a row moves the
// query, and moving, re-running or refreshing the query focuses its current row. The grid moves
// the query only for the operator: a focused row, a pressed button, the row walk, and a filter
// condition typed that hides the current row (the first row shown becomes current). When a
// refresh or a re-run leaves the current row hidden by the filter, the query stays on it and the
// grid focuses no row.

#include "platform/db/query.h"
#include "platform/style/grid_style_sheet.h"

#include <QFont>
#include <QWidget>

#include <vector>

class QLineEdit;
class QTableView;

namespace tarvokin::ui {

class FilterHeader;
class GridColumn;
class GridFilterModel;
class GridItemDelegate;
class GridTable;
class GroupByBox;
class GroupingModel;
class QueryTableModel;
class RecordNavigator;
class RowIndicator;

class GridTableView : public QWidget {
    Q_OBJECT
public:
    explicit GridTableView(QWidget *parent = nullptr);
    ~GridTableView() override;

    // Columns, left to right in the order added; a column without a field is unbound (for
    // buttons). A caption left empty shows the field name; a width of 0 the default width.
    GridColumn *addColumn(const QString &name, const QString &field, const QString &caption = {}, int width = 0);
    const std::vector<GridColumn *> &columns() const { return columns_; }
    GridColumn *column(const QString &name) const;
    GridColumn *columnAt(int index) const;

    // The query whose rows the grid shows; add the columns first. nullptr detaches. The query
    // may be destroyed before the grid.
    void setQuery(db::Query *query);
    db::Query *query() const;

    void setFilterRowShown(bool shown);
    bool isFilterRowShown() const;
    void setNavigatorShown(bool shown);
    bool isNavigatorShown() const;
    void setIndicatorShown(bool shown);
    bool isIndicatorShown() const;
    void setGroupByBoxShown(bool shown);
    bool isGroupByBoxShown() const;
    void setGoToNextCellOnEnter(bool on) { nextCellOnEnter_ = on; }
    bool goesToNextCellOnEnter() const { return nextCellOnEnter_; }

    void setGridStyleSheet(const style::GridStyleSheet &sheet);
    const style::GridStyleSheet &gridStyleSheet() const { return sheet_; }
    // The style sheet's font, at its pixel height.
    QFont gridFont(bool bold) const;
    // Whether the table has the keyboard focus (selection colours differ without it).
    bool hasGridFocus() const;

    // The filter row: the rows narrow at once to those whose text in the column contains `text`,
    // ignoring case; an empty text drops the column's condition. Sets the column's editor too.
    // A current row that the new condition hides gives way to the first row shown.
    void setFilterText(GridColumn *column, const QString &text);
    QString filterText(GridColumn *column) const;
    // The column's editor in the filter row; nullptr when the column cannot be filtered.
    QLineEdit *filterEditor(GridColumn *column) const;

    // Sorts the rows by the column; nullptr restores the query's order. A column that cannot be
    // sorted is refused (no change).
    void sortBy(GridColumn *column, Qt::SortOrder order = Qt::AscendingOrder);
    GridColumn *sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Groups the rows by the column (which leaves the data area); nullptr ungroups. A column that
    // cannot be grouped is refused.
    void groupBy(GridColumn *column);
    GridColumn *groupColumn() const;
    bool isGroupExpanded(int viewRow) const;
    void setGroupExpanded(int viewRow, bool expanded);

    // The row walk, over the records that pass the filter in the order the grid shows them (its
    // sorting and grouping; group rows are not visited, a collapsed group is expanded when the
    // walk enters it). Each move makes the record the query's current row; failures of the move
    // (a detail that cannot re-run) are raised to the caller.
    void goToFirstRow();
    // On the last record: stays.
    void goToNextRow();
    void goToPriorRow();
    void goToLastRow();
    void goToPriorPage();
    void goToNextPage();
    // The number of records that pass the filter; 0 when the query is closed.
    int filteredRecordCount() const;
    // The focused record's place in the walk, from 0; -1 when no record is focused.
    int focusedRecordIndex() const;

    // Presses a button of a button column in a row shown by the table (a view row): makes that
    // row current, then emits the column's buttonClick. What a mouse click on the button does.
    void pressButton(int viewRow, GridColumn *column, int buttonIndex);

    QTableView *table() const;
    FilterHeader *header() const { return header_; }
    RowIndicator *indicator() const { return indicator_; }
    RecordNavigator *navigator() const { return navigator_; }
    GroupByBox *groupByBox() const { return groupByBox_; }
    QueryTableModel *queryModel() const { return queryModel_; }
    GridFilterModel *filterModel() const { return filterModel_; }
    GroupingModel *groupingModel() const { return groupingModel_; }

signals:
    // The focused record or the number of records shown changed.
    void focusedRecordChanged();

private:
    void applyFilter(int column, const QString &text);
    void onHeaderClicked(int section);
    void onViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    // Focuses the query's row; when the grid does not show it, focuses none.
    void showQueryRow(int row);
    void moveToQueryRow(int row);
    // The walk kept as an index, built on first use after the shown rows last changed (filter,
    // sort, grouping, a group opened or closed, the query's rows): moving, locating and counting
    // then cost O(1) per step instead of a pass over every row.
    struct WalkIndex {
        std::vector<int> order;      // query rows in the walk's order
        std::vector<int> positionOf; // per query row, its place in `order`; -1 when not walked
    };
    const WalkIndex &walk() const;
    // The query row's place in the walk; -1 when the walk does not visit it.
    int walkPosition(int queryRow) const;
    int pageRows() const;
    void applyColumn(GridColumn *column);
    void updateSpans();
    void updateModelColumns();

    style::GridStyleSheet sheet_;
    std::vector<GridColumn *> columns_;
    QueryTableModel *queryModel_;
    GridFilterModel *filterModel_;
    GroupingModel *groupingModel_;
    GridTable *table_;
    FilterHeader *header_;
    RowIndicator *indicator_;
    RecordNavigator *navigator_;
    GroupByBox *groupByBox_;
    GridItemDelegate *delegate_;
    GridColumn *groupColumn_ = nullptr;
    bool nextCellOnEnter_ = false;
    bool syncing_ = false;
    mutable WalkIndex walk_;
    mutable bool walkValid_ = false;
};

} // namespace tarvokin::ui
