#pragma once
// A data-aware memo: a plain-text editor of any height that shows one field of its data source's
// current row and writes what the operator types into it. An empty text is written as null.
// Read-only while the field cannot be modified (no open query, a read-only field, auto-edit off
// and the row not in editing). A failure to write is shown on the error display and the editor
// shows the field's value again.

#include "platform/ui/field_data_link.h"

#include <QPlainTextEdit>

namespace tarvokin::ui {

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);

    // The data source and field it shows and writes.
    FieldDataLink *dataBinding() const { return link_; }

private:
    void showValue();
    void writeText();

    FieldDataLink *link_;
    bool showing_ = false;
};

} // namespace tarvokin::ui
