#pragma once
// The filter row's conditions and the operator's sorting over a QueryTableModel: a row passes
// when, in every column that has a condition, its text contains the condition's text, ignoring
// case. Sorting compares typed values (dates as dates, numbers as numbers), nulls first; rows that
// compare equal keep the query's order, as do all rows while no column is sorted.

#include <QSortFilterProxyModel>

#include <map>

namespace tarvokin::ui {

class GridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit GridFilterModel(QObject *parent = nullptr);

    // An empty text removes the column's condition. Applied at once.
    void setColumnFilter(int column, const QString &text);
    QString columnFilter(int column) const;
    bool hasFilter() const { return !filters_.empty(); }
    void clearFilters();
    const std::map<int, QString> &filters() const { return filters_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    std::map<int, QString> filters_;
};

// Orders two typed cell values (ValueRole): nulls first, then by kind-aware comparison.
// Negative, zero or positive.
int compareCellValues(const QVariant &left, const QVariant &right);

} // namespace tarvokin::ui
