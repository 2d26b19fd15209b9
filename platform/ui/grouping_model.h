#pragma once
// Groups the rows of its source by one column: a group row before each run of rows with the same
// value, groups in ascending order of that value (nulls first), rows inside a group in the
// source's order. A collapsed group shows its group row only. Without a group column it shows the
// source's rows as they are. The source is flat (a table); every change of it rebuilds the rows.

#include <QAbstractProxyModel>
#include <QString>

#include <set>
#include <vector>

namespace tarvokin::ui {

class GroupingModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit GroupingModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // -1 ungroups. Every group starts expanded.
    void setGroupColumn(int column);
    int groupColumn() const { return groupColumn_; }

    bool isGroupRow(int row) const;
    bool isExpanded(int row) const;
    // On a group row; no effect elsewhere.
    void setExpanded(int row, bool expanded);
    // Expands the group that holds the source row, if it is collapsed.
    void expandGroupOf(int sourceRow);

    // Every source row in the order shown, collapsed groups' rows included.
    const std::vector<int> &sourceOrder() const { return order_; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;

private:
    struct Row {
        int sourceRow; // -1 for a group row
        int group;     // index into groups_, -1 when ungrouped
    };
    struct Group {
        QVariant value;
        QString text;
        int count = 0;
    };
    void rebuild();
    void build();

    int groupColumn_ = -1;
    std::vector<Row> rows_;
    std::vector<Group> groups_;
    std::vector<int> order_;
    std::vector<int> proxyRowOf_; // per source row, -1 when hidden
    std::set<QString> collapsed_; // groups by their text
};

} // namespace tarvokin::ui
