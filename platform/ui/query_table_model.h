#pragma once
// A read-only table model over a Query: one row per record of the query, one column per grid
// column (a bound column shows its field, an unbound one nothing). It follows the query through
// its change events; the query stays the owner of the rows and of the current row.

#include "platform/db/query.h"
#include "platform/db/subscription.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace tarvokin::ui {

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;   // empty: unbound
        QString caption; // the header text
    };

    explicit QueryTableModel(QObject *parent = nullptr);
    ~QueryTableModel() override;

    void setColumns(std::vector<Column> columns);
    // nullptr detaches. The query may be destroyed first: the model then shows nothing.
    void setQuery(db::Query *query);
    db::Query *query() const { return query_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // How a value reads in a cell: dates as dd.MM.yyyy, date-times with hh:mm:ss, numbers in
    // their shortest exact form with a "." decimal point, Boolean values as check boxes (no text).
    static QString displayText(const db::Value &value);
    // The value for comparisons (ValueRole); invalid for null.
    static QVariant typedValue(const db::Value &value);

signals:
    // The query's current row, after it moved or after its rows were replaced; -1 for none.
    void queryCurrentRowChanged(int row);

private:
    void onQueryEvent(const db::QueryEvent &event);
    void reset();
    int fieldOf(int column) const;

    db::Query *query_ = nullptr;
    db::Subscription subscription_;
    std::vector<Column> columns_;
    std::vector<int> fieldIndex_; // per column: the query's field, -1 for none
    int rows_ = 0;                // the row count the views were last told
};

} // namespace tarvokin::ui
