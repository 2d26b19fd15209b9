#include "platform/ui/db_memo.h"

#include "platform/ui/error_display.h"
#include "platform/ui/field_data_link.h"

namespace tarvokin::ui {

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent), link_(new FieldDataLink(this))
{
    setTabChangesFocus(true);
    connect(link_, &FieldDataLink::changed, this, &DbMemo::showValue);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::writeText);
    showValue();
}

void DbMemo::showValue()
{
    const QString text = QString::fromStdString(link_->value().toString());
    showing_ = true;
    // Left alone when equal, so that the cursor stays where the operator put it.
    if (toPlainText() != text)
        setPlainText(text);
    setReadOnly(!link_->canModify());
    showing_ = false;
}

void DbMemo::writeText()
{
    if (showing_)
        return;
    const QString text = toPlainText();
    try {
        link_->write(text.isEmpty() ? db::Value() : db::Value(text.toStdString()));
    } catch (const std::exception &failure) {
        showValue();
        ErrorDisplay::show(failure);
    }
}

} // namespace tarvokin::ui
