// The grid's set-up: its models and parts, their wiring, and which parts are shown. Columns,
// style, filter row, sorting, grouping, focus and the row walk are in the grid_table_view_*.cpp
// files beside this one.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/error_display.h"
#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_item_delegate.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/group_by_box.h"
#include "platform/ui/grouping_model.h"
#include "platform/ui/query_table_model.h"
#include "platform/ui/record_navigator.h"
#include "platform/ui/row_indicator.h"

#include <QVBoxLayout>

namespace tarvokin::ui {
namespace {

// Plain colours for a grid that is given no style sheet.
style::GridStyleSheet plainStyleSheet()
{
    style::GridStyleSheet s;
    s.fontFamily = "Liberation Sans";
    s.fontPixelHeight = 11;
    s.background = {QColor(Qt::white), {}, false};
    s.content = {QColor(Qt::white), QColor(Qt::black), false};
    s.filterBox = {QColor(Qt::white), QColor(Qt::black), false};
    s.groupRows = {QColor(0xF0, 0xF0, 0xF0), {}, false};
    s.groupByBox = {QColor(0xD0, 0xD0, 0xD0), QColor(Qt::black), false};
    s.header = {QColor(0xE0, 0xE0, 0xE0), QColor(Qt::black), false};
    s.inactiveSelection = {QColor(0xC0, 0xC0, 0xC0), {}, false};
    s.rowIndicator = {QColor(0xE0, 0xE0, 0xE0), {}, false};
    s.selection = {QColor(0x30, 0x60, 0xC0), QColor(Qt::white), false};
    return s;
}

} // namespace

GridTableView::GridTableView(QWidget *parent) : QWidget(parent), sheet_(plainStyleSheet())
{
    queryModel_ = new QueryTableModel(this);
    filterModel_ = new GridFilterModel(this);
    filterModel_->setSourceModel(queryModel_);
    groupingModel_ = new GroupingModel(this);
    groupingModel_->setSourceModel(filterModel_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    groupByBox_ = new GroupByBox(this);
    layout->addWidget(groupByBox_);
    table_ = new GridTable(this);
    header_ = new FilterHeader(this);
    table_->setHorizontalHeader(header_);
    indicator_ = new RowIndicator(this);
    table_->setVerticalHeader(indicator_);
    table_->setModel(groupingModel_);
    delegate_ = new GridItemDelegate(this);
    table_->setItemDelegate(delegate_);
    layout->addWidget(table_, 1);
    navigator_ = new RecordNavigator(this);
    layout->addWidget(navigator_);

    connect(queryModel_, &QueryTableModel::queryCurrentRowChanged, this, guarded([this](int row) { showQueryRow(row); }));
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded([this](const QModelIndex &current, const QModelIndex &previous) { onViewCurrentChanged(current, previous); }));
    connect(header_, &QHeaderView::sectionClicked, this, guarded([this](int section) { onHeaderClicked(section); }));
    connect(header_, &FilterHeader::filterEdited, this,
            guarded([this](int column, const QString &text) { applyFilter(column, text); }));
    connect(header_, &FilterHeader::ungroupRequested, this, guarded([this] { groupBy(nullptr); }));
    connect(groupByBox_, &GroupByBox::groupRequested, this, guarded([this](int column) { groupBy(columnAt(column)); }));
    // Before anything else hears of a change of the shown rows, the walk is stale.
    for (auto signal : {&QAbstractItemModel::modelAboutToBeReset, &QAbstractItemModel::modelReset})
        connect(groupingModel_, signal, this, [this] { walkValid_ = false; });
    connect(groupingModel_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { walkValid_ = false; });
    connect(groupingModel_, &QAbstractItemModel::layoutChanged, this, [this] { walkValid_ = false; });
    connect(groupingModel_, &QAbstractItemModel::rowsInserted, this, [this] { walkValid_ = false; });
    connect(groupingModel_, &QAbstractItemModel::rowsRemoved, this, [this] { walkValid_ = false; });
    connect(groupingModel_, &QAbstractItemModel::rowsMoved, this, [this] { walkValid_ = false; });
    connect(groupingModel_, &QAbstractItemModel::modelReset, this, [this] {
        updateSpans();
        // The rows were laid out anew by a change of the query's data (an edit that moves the
        // record under the sort, say): the focus, which the reset dropped, goes back to the
        // query's row. Changes the grid makes itself re-focus when done.
        if (!syncing_ && query())
            showQueryRow(query()->currentRow());
    });
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (GridColumn *c = columnAt(logical); c && c->minWidth() > 0 && size < c->minWidth() && !header_->isSectionHidden(logical))
            header_->resizeSection(logical, c->minWidth());
    });

    setFilterRowShown(false);
    setNavigatorShown(false);
    setIndicatorShown(false);
    setGroupByBoxShown(true);
    setGridStyleSheet(sheet_);
}

GridTableView::~GridTableView()
{
    // The models stop following the query before the widgets go.
    queryModel_->setQuery(nullptr);
    // The parts read this grid (its style sheet, columns and models) whenever they are hidden,
    // laid out or told of a model change. QWidget's own destructor would hide and delete them
    // after this class's members are gone, so they go here, while the grid is whole: the widgets
    // first, then the models they show.
    disconnect(groupingModel_, nullptr, this, nullptr);
    delete table_; // with the header, the row indicator and the filter editors
    table_ = nullptr;
    header_ = nullptr;
    indicator_ = nullptr;
    delete navigator_;
    navigator_ = nullptr;
    delete groupByBox_;
    groupByBox_ = nullptr;
    delete groupingModel_;
    groupingModel_ = nullptr;
    delete filterModel_;
    filterModel_ = nullptr;
    delete queryModel_;
    queryModel_ = nullptr;
}


void GridTableView::setQuery(db::Query *query)
{
    queryModel_->setQuery(query);
}

db::Query *GridTableView::query() const
{
    return queryModel_->query();
}

void GridTableView::setFilterRowShown(bool shown)
{
    header_->setFilterRowShown(shown);
    table_->relayout();
}

bool GridTableView::isFilterRowShown() const
{
    return header_->isFilterRowShown();
}

void GridTableView::setNavigatorShown(bool shown)
{
    navigator_->setHidden(!shown);
}

bool GridTableView::isNavigatorShown() const
{
    return !navigator_->isHidden();
}

void GridTableView::setIndicatorShown(bool shown)
{
    indicator_->setHidden(!shown);
    table_->relayout();
}

bool GridTableView::isIndicatorShown() const
{
    return !indicator_->isHidden();
}

void GridTableView::setGroupByBoxShown(bool shown)
{
    groupByBox_->setHidden(!shown);
}

bool GridTableView::isGroupByBoxShown() const
{
    return !groupByBox_->isHidden();
}

QTableView *GridTableView::table() const
{
    return table_;
}

} // namespace tarvokin::ui
