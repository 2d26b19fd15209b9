// The row walk over the records the grid shows, in its order, and the walk's index.
#include "platform/ui/grid_table_view.h"

#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_table.h"
#include "platform/ui/grouping_model.h"
#include "platform/ui/query_table_model.h"
#include "platform/ui/row_indicator.h"

#include <algorithm>

namespace tarvokin::ui {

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

} // namespace tarvokin::ui
