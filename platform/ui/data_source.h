#pragma once
// What joins a form's data-aware controls (editors, navigator) to a query: they follow the query
// it names, which may change at any time or be none.

#include "platform/db/query.h"
#include "platform/db/subscription.h"

#include <QObject>

namespace tarvokin::ui {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    // nullptr: none. The query may be destroyed first: the source then names none.
    void setQuery(db::Query *query);
    db::Query *query() const { return query_; }

    // On (the default): typing into a bound editor puts the current row into editing, or starts
    // a new row on a query without rows. Off: editors change nothing until the row is edited.
    void setAutoEdit(bool on) { autoEdit_ = on; }
    bool autoEdit() const { return autoEdit_; }

signals:
    // The source names another query (or none).
    void queryChanged(tarvokin::db::Query *query);
    // Every change event of the named query, as it happens.
    void queryEvent(const tarvokin::db::QueryEvent &event);

private:
    db::Query *query_ = nullptr;
    db::Subscription subscription_;
    bool autoEdit_ = true;
};

} // namespace tarvokin::ui
