#pragma once
// A data-aware date editor with a drop-down calendar, dates as dd.MM.yyyy: it shows one date
// field of its data source's current row (a null as an empty editor) and writes the date the
// operator types or picks. Delete empties the field. Read-only while the field cannot be modified;
// a failure to write is shown on the error display and the editor shows the field's value again.

#include "platform/ui/field_data_link.h"

#include <QDateEdit>

namespace tarvokin::ui {

class DbDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);

    // The data source and field it shows and writes.
    FieldDataLink *dataBinding() const { return link_; }

    // Whether the editor shows a null (the empty editor).
    bool isNull() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValue();
    void writeDate(const QDate &date);
    void write(const QDate &date);

    FieldDataLink *link_;
    bool showing_ = false;
};

} // namespace tarvokin::ui
