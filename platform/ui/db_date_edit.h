#pragma once
// A data-aware date editor (see date_edit.h for typing and the calendar): it shows one date field
// of its data source's current row (a null as an empty editor), as stored, and writes the date the
// operator types or picks. Delete empties the field. Typing puts the row into editing; Escape drops
// the entry and, when the entry started the edit and nothing else changed since, cancels that
// edit, so that no row is written for it. While the editor shows a text that names no date, the
// row cannot be posted (the post fails with the editor's message), and once the row is no longer
// being edited the editor shows the field again. Read-only while the field cannot be modified; a
// failure to write is shown on the error display and the editor shows the field's value again.

#include "platform/ui/date_edit.h"
#include "platform/ui/field_data_link.h"

namespace tarvokin::ui {

class DbDateEdit : public DateEdit {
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
    void startEdit();
    void dropStartedEdit();

    FieldDataLink *link_;
    bool showing_ = false;
    // The row went into editing for the entry shown, and nothing has changed it since.
    bool entryStartedEdit_ = false;
};

} // namespace tarvokin::ui
