#include "platform/ui/db_date_edit.h"

#include "platform/ui/error_display.h"
#include "platform/ui/field_data_link.h"

#include <QCalendarWidget>
#include <QKeyEvent>

namespace tarvokin::ui {
namespace {

// The editor's least date stands for null and shows as the blank special text.
const QDate nullDate(1753, 1, 1);

QDate toQDate(const Date &date)
{
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

Date fromQDate(const QDate &date)
{
    return Date{std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
                std::chrono::day(static_cast<unsigned>(date.day()))};
}

} // namespace

DbDateEdit::DbDateEdit(QWidget *parent) : DateEdit(parent), link_(new FieldDataLink(this))
{
    setMinimumDate(nullDate);
    setSpecialValueText(QStringLiteral(" "));
    connect(link_, &FieldDataLink::changed, this, &DbDateEdit::showValue);
    connect(this, &QDateEdit::dateChanged, this, &DbDateEdit::writeDate);
    connect(this, &DateEdit::entryEdited, this, &DbDateEdit::startEdit);
    link_->setPostCheck([this] { checkedDate(); });
    calendarWidget()->installEventFilter(this);
    showValue();
}

bool DbDateEdit::isNull() const
{
    return date() == nullDate;
}

void DbDateEdit::showValue()
{
    QDate shown = nullDate;
    try {
        const db::Value value = link_->value();
        if (!value.isNull())
            shown = toQDate(value.toDate());
    } catch (const std::exception &) {
        // A field that holds no date shows as empty.
    }
    showing_ = true;
    if (date() != shown)
        setDate(shown);
    else if (const db::Query *query = link_->activeQuery(); !query || !query->isEditing())
        dropEntry(); // the change it was typed for was posted, cancelled or left behind
    setReadOnly(!link_->canModify());
    showing_ = false;
}

void DbDateEdit::startEdit()
{
    try {
        link_->edit();
    } catch (const std::exception &failure) {
        showValue();
        ErrorDisplay::show(failure);
    }
}

void DbDateEdit::writeDate(const QDate &date)
{
    if (!showing_)
        write(date);
}

void DbDateEdit::write(const QDate &date)
{
    try {
        link_->write(date == nullDate || !date.isValid() ? db::Value() : db::Value(fromQDate(date)));
    } catch (const std::exception &failure) {
        showValue();
        ErrorDisplay::show(failure);
    }
}

bool DbDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // An empty editor's calendar opens on this month, not on the stand-in for null.
    if (watched == calendarWidget() && event->type() == QEvent::Show && isNull())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    return DateEdit::eventFilter(watched, event);
}

void DbDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !isReadOnly()) {
        showing_ = true;
        setDate(nullDate);
        showing_ = false;
        write(nullDate);
        return;
    }
    DateEdit::keyPressEvent(event);
}

} // namespace tarvokin::ui
