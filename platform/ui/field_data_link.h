#pragma once
// The tie of one data-aware editor to one field of a data source's query: it reads the current
// row's value, tells the editor when what it shows may have changed, and writes what the operator
// typed, starting the edit the data source's auto-edit allows.

#include "platform/db/query.h"
#include "platform/db/value.h"
#include "platform/ui/data_source.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tarvokin::ui {

class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }
    // Names compare ignoring ASCII case, as the query's do.
    void setFieldName(const QString &field);
    const QString &fieldName() const { return field_; }

    // The source's query when it is open and holds the field, else nullptr.
    db::Query *activeQuery() const;
    // The current row's value; null without an active query or a current row.
    db::Value value() const;
    // Whether typing may change the field: an active query, a field that is not read-only, and a
    // row in editing or a source that starts the edit.
    bool canModify() const;
    // Puts the current row into editing when it is not (a query without rows gets a new row),
    // then assigns the value. Throws the query's failures, and std::runtime_error when the field
    // cannot be modified. While it runs, changed() is not emitted: the editor shows already what
    // it writes.
    void write(const db::Value &value);
    // Puts the current row into editing as write() does, without assigning a value.
    void edit();
    // Run when the source's query is about to write its pending row (Post, or a move that posts
    // first): a check that throws keeps the row unwritten and in editing, and the failure reaches
    // whoever asked for the post.
    void setPostCheck(std::function<void()> check);

signals:
    // The value, or whether it can be modified, may have changed.
    void changed();
    // A value of the current row was assigned by someone other than this link.
    void rowModified();

private:
    void notifyChanged();
    void followQuery();
    // Puts the row into editing, then applies `change`; changed() stays quiet meanwhile.
    void modify(const std::function<void(db::Query &)> &change);

    QPointer<DataSource> source_;
    QString field_;
    bool writing_ = false;
    std::function<void()> postCheck_;
    db::Subscription postCheckSubscription_;
};

} // namespace tarvokin::ui
