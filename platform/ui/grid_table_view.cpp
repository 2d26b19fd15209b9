#include "platform/ui/grid_table_view.h"

#include "platform/ui/button_column_delegate.h"
#include "platform/ui/error_display.h"
#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_item_delegate.h"
#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/group_by_box.h"
#include "platform/ui/grouping_model.h"
#include "platform/ui/query_table_model.h"
#include "platform/ui/record_navigator.h"
#include "platform/ui/row_indicator.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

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

GridColumn *GridTableView::addColumn(const QString &name, const QString &field, const QString &caption, int width)
{
    auto *column = new GridColumn(name, field, static_cast<int>(columns_.size()), this);
    column->setCaption(caption);
    column->setWidth(width);
    columns_.push_back(column);
    updateModelColumns();
    connect(column, &GridColumn::changed, this, [this, column] {
        updateModelColumns();
        applyColumn(column);
    });
    return column;
}

void GridTableView::updateModelColumns()
{
    std::vector<QueryTableModel::Column> columns;
    for (GridColumn *c : columns_)
        columns.push_back({c->field(), c->caption()});
    syncing_ = true;
    queryModel_->setColumns(std::move(columns));
    syncing_ = false;
    header_->rebuildEditors();
    for (GridColumn *c : columns_)
        applyColumn(c);
    showQueryRow(query() ? query()->currentRow() : -1);
}

void GridTableView::applyColumn(GridColumn *column)
{
    const int index = column->index();
    if (index >= header_->count())
        return;
    if (column->width() > 0)
        header_->resizeSection(index, std::max(column->width(), column->minWidth()));
    if (column->hasButtons()) {
        auto *old = table_->itemDelegateForColumn(index);
        auto *delegate = new ButtonColumnDelegate(this, column, [this, column](const QModelIndex &cell, int button) {
            try {
                pressButton(cell.row(), column, button);
            } catch (const std::exception &failure) {
                ErrorDisplay::show(failure);
            }
        });
        table_->setItemDelegateForColumn(index, delegate);
        if (old && old != delegate_)
            old->deleteLater();
    }
}

GridColumn *GridTableView::column(const QString &name) const
{
    for (GridColumn *c : columns_)
        if (c->name() == name)
            return c;
    return nullptr;
}

GridColumn *GridTableView::columnAt(int index) const
{
    return index >= 0 && index < static_cast<int>(columns_.size()) ? columns_[static_cast<size_t>(index)] : nullptr;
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

QTableView *GridTableView::table() const
{
    return table_;
}

void GridTableView::setFilterText(GridColumn *column, const QString &text)
{
    if (!column)
        return;
    if (QLineEdit *editor = header_->editor(column->index()); editor && editor->text() != text) {
        editor->setText(text); // applied through the editor's change
        return;
    }
    applyFilter(column->index(), text);
}

QString GridTableView::filterText(GridColumn *column) const
{
    return column ? filterModel_->columnFilter(column->index()) : QString();
}

QLineEdit *GridTableView::filterEditor(GridColumn *column) const
{
    return column ? header_->editor(column->index()) : nullptr;
}

void GridTableView::applyFilter(int column, const QString &text)
{
    syncing_ = true;
    filterModel_->setColumnFilter(column, text);
    syncing_ = false;
    // The operator narrowed the rows: a current row the filter now hides gives way to the first
    // row shown, as a click there would. This is the only move the grid makes without a click.
    db::Query *q = query();
    if (q && q->isOpen() && q->currentRow() >= 0 &&
        !filterModel_->mapFromSource(queryModel_->index(q->currentRow(), 0)).isValid()) {
        if (const std::vector<int> &order = walk().order; !order.empty()) {
            q->moveTo(order.front()); // its move focuses the row
            return;
        }
    }
    showQueryRow(q ? q->currentRow() : -1);
}

void GridTableView::onHeaderClicked(int section)
{
    GridColumn *column = columnAt(section);
    if (!column || !column->isSortable())
        return;
    if (QApplication::keyboardModifiers() & Qt::ControlModifier)
        sortBy(nullptr);
    else if (sortColumn() == column)
        sortBy(column, sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sortBy(column, Qt::AscendingOrder);
}

void GridTableView::sortBy(GridColumn *column, Qt::SortOrder order)
{
    if (column && !column->isSortable())
        return;
    syncing_ = true;
    if (column) {
        filterModel_->sort(column->index(), order);
        header_->setSortIndicatorShown(true);
        header_->setSortIndicator(column->index(), order);
    } else {
        filterModel_->sort(-1);
        header_->setSortIndicatorShown(false);
    }
    syncing_ = false;
    header_->viewport()->update();
    showQueryRow(query() ? query()->currentRow() : -1);
}

GridColumn *GridTableView::sortColumn() const
{
    return columnAt(filterModel_->sortColumn());
}

Qt::SortOrder GridTableView::sortOrder() const
{
    return filterModel_->sortOrder();
}

void GridTableView::groupBy(GridColumn *column)
{
    if (column && !column->isGroupable())
        return;
    syncing_ = true;
    if (groupColumn_)
        table_->setColumnHidden(groupColumn_->index(), false);
    groupColumn_ = column;
    groupingModel_->setGroupColumn(column ? column->index() : -1);
    if (column)
        table_->setColumnHidden(column->index(), true);
    groupByBox_->setGroupedCaption(column ? column->caption() : QString());
    updateSpans();
    syncing_ = false;
    showQueryRow(query() ? query()->currentRow() : -1);
}

GridColumn *GridTableView::groupColumn() const
{
    return groupColumn_;
}

bool GridTableView::isGroupExpanded(int viewRow) const
{
    return groupingModel_->isExpanded(viewRow);
}

void GridTableView::setGroupExpanded(int viewRow, bool expanded)
{
    if (!groupingModel_->isGroupRow(viewRow))
        return;
    syncing_ = true;
    groupingModel_->setExpanded(viewRow, expanded);
    syncing_ = false;
    // The focus stays on the query's current row while it is shown.
    const QModelIndex current = query() && query()->currentRow() >= 0
                                    ? groupingModel_->mapFromSource(filterModel_->mapFromSource(queryModel_->index(query()->currentRow(), 0)))
                                    : QModelIndex();
    syncing_ = true;
    if (current.isValid())
        table_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
    emit focusedRecordChanged();
}

void GridTableView::updateSpans()
{
    table_->clearSpans();
    int first = 0;
    while (first < groupingModel_->columnCount() && table_->isColumnHidden(first))
        ++first;
    const int span = groupingModel_->columnCount() - first;
    if (span < 1)
        return;
    for (int r = 0; r < groupingModel_->rowCount(); ++r)
        if (groupingModel_->isGroupRow(r))
            table_->setSpan(r, first, 1, span);
}

const GridTableView::WalkIndex &GridTableView::walk() const
{
    if (walkValid_)
        return walk_;
    walk_.order.clear();
    walk_.positionOf.assign(static_cast<size_t>(std::max(queryModel_->rowCount(), 0)), -1);
    if (filterModel_->columnCount() > 0) {
        walk_.order.reserve(groupingModel_->sourceOrder().size());
        for (int r : groupingModel_->sourceOrder()) {
            const int row = filterModel_->mapToSource(filterModel_->index(r, 0)).row();
            if (row >= 0 && row < static_cast<int>(walk_.positionOf.size()))
                walk_.positionOf[static_cast<size_t>(row)] = static_cast<int>(walk_.order.size());
            walk_.order.push_back(row);
        }
    }
    walkValid_ = true;
    return walk_;
}

int GridTableView::walkPosition(int queryRow) const
{
    const std::vector<int> &positions = walk().positionOf;
    return queryRow >= 0 && queryRow < static_cast<int>(positions.size()) ? positions[static_cast<size_t>(queryRow)] : -1;
}

void GridTableView::showQueryRow(int row)
{
    if (!query() || !query()->isOpen() || groupingModel_->columnCount() == 0) {
        syncing_ = true;
        table_->selectionModel()->clear();
        syncing_ = false;
        emit focusedRecordChanged();
        return;
    }
    QModelIndex target;
    if (row >= 0 && row < queryModel_->rowCount()) {
        const QModelIndex filtered = filterModel_->mapFromSource(queryModel_->index(row, 0));
        if (filtered.isValid()) {
            syncing_ = true;
            groupingModel_->expandGroupOf(filtered.row());
            syncing_ = false;
            target = groupingModel_->mapFromSource(filtered);
        }
    }
    if (!target.isValid()) {
        // The grid does not show the query's row (the filter hides it, or there is none): it
        // focuses nothing and leaves the query on that row.
        syncing_ = true;
        table_->selectionModel()->clear();
        syncing_ = false;
        emit focusedRecordChanged();
        return;
    }
    int column = table_->currentIndex().isValid() ? table_->currentIndex().column() : -1;
    if (column < 0 || table_->isColumnHidden(column)) {
        column = 0;
        while (column < groupingModel_->columnCount() - 1 && table_->isColumnHidden(column))
            ++column;
    }
    const QModelIndex cell = groupingModel_->index(target.row(), column);
    syncing_ = true;
    table_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
    table_->scrollTo(cell);
    emit focusedRecordChanged();
}

void GridTableView::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (syncing_)
        return;
    const int row = current.isValid() ? current.data(QueryRowRole).toInt() : -1;
    if (row >= 0 && query() && query()->isOpen() && row != query()->currentRow()) {
        try {
            query()->moveTo(row);
        } catch (...) {
            // The focus goes back to the row the query stayed on.
            showQueryRow(query()->currentRow());
            throw;
        }
    }
    emit focusedRecordChanged();
}

void GridTableView::moveToQueryRow(int row)
{
    if (!query() || !query()->isOpen() || row < 0)
        return;
    if (query()->currentRow() != row)
        query()->moveTo(row);
    else
        showQueryRow(row);
}

void GridTableView::goToFirstRow()
{
    if (const std::vector<int> &order = walk().order; !order.empty())
        moveToQueryRow(order.front());
}

void GridTableView::goToLastRow()
{
    if (const std::vector<int> &order = walk().order; !order.empty())
        moveToQueryRow(order.back());
}

void GridTableView::goToNextRow()
{
    const std::vector<int> &order = walk().order;
    if (order.empty() || !query())
        return;
    const int at = walkPosition(query()->currentRow());
    if (at < 0)
        moveToQueryRow(order.front());
    else if (at + 1 < static_cast<int>(order.size()))
        moveToQueryRow(order[static_cast<size_t>(at + 1)]);
}

void GridTableView::goToPriorRow()
{
    const std::vector<int> &order = walk().order;
    if (order.empty() || !query())
        return;
    const int at = walkPosition(query()->currentRow());
    if (at < 0)
        moveToQueryRow(order.front());
    else if (at > 0)
        moveToQueryRow(order[static_cast<size_t>(at - 1)]);
}

int GridTableView::pageRows() const
{
    const int rowHeight = std::max(indicator_->defaultSectionSize(), 1);
    return std::max(table_->viewport()->height() / rowHeight - 1, 1);
}

void GridTableView::goToNextPage()
{
    const std::vector<int> &order = walk().order;
    if (order.empty() || !query())
        return;
    const long from = std::max(walkPosition(query()->currentRow()), 0);
    moveToQueryRow(order[static_cast<size_t>(std::min<long>(from + pageRows(), static_cast<long>(order.size()) - 1))]);
}

void GridTableView::goToPriorPage()
{
    const std::vector<int> &order = walk().order;
    if (order.empty() || !query())
        return;
    const long from = std::max(walkPosition(query()->currentRow()), 0);
    moveToQueryRow(order[static_cast<size_t>(std::max<long>(from - pageRows(), 0))]);
}

int GridTableView::filteredRecordCount() const
{
    return filterModel_->rowCount();
}

int GridTableView::focusedRecordIndex() const
{
    if (!query() || query()->currentRow() < 0 || !table_->currentIndex().isValid())
        return -1;
    return walkPosition(query()->currentRow());
}

void GridTableView::pressButton(int viewRow, GridColumn *column, int buttonIndex)
{
    if (!column)
        return;
    const QModelIndex cell = groupingModel_->index(viewRow, column->index());
    const int row = cell.isValid() ? cell.data(QueryRowRole).toInt() : -1;
    if (row < 0)
        return;
    moveToQueryRow(row);
    emit column->buttonClick(buttonIndex);
}

} // namespace tarvokin::ui
