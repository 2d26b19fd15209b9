#include "platform/ui/db_date_edit.h"

#include "platform/ui/error_display.h"
#include "platform/ui/field_data_link.h"

#include <QCalendarWidget>
#include <QKeyEvent>

namespace tarvokin::ui {
namespace {

// The editor's least date stands for null and shows as the blank special text. The range above it
// is QDateEdit's whole range, so that a stored date shows as it is, even one outside the years a
// date can be typed in.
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
    setDateRange(nullDate, QDate(9999, 12, 31));
    setSpecialValueText(QStringLiteral(" "));
    connect(link_, &FieldDataLink::changed, this, &DbDateEdit::showValue);
    connect(this, &QDateEdit::dateChanged, this, &DbDateEdit::writeDate);
    connect(this, &DateEdit::entryEdited, this, &DbDateEdit::startEdit);
    connect(this, &DateEdit::entryDropped, this, &DbDateEdit::dropStartedEdit);
    connect(link_, &FieldDataLink::rowModified, this, [this] { entryStartedEdit_ = false; });
    link_->setPostCheck([this] { checkedDate(); });
    calendarWidget()->installEventFilter(this);
    showValue();
}

bool DbDateEdit::isNull() const
{
    return date() == nullDate && !holdsEntry();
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
    if (date() != shown) {
        entryStartedEdit_ = false; // another row, or its value changed under the entry
        setDate(shown);
    }
    if (const db::Query *query = link_->activeQuery(); !query || !query->isEditing()) {
        entryStartedEdit_ = false;
        dropEntry(); // the change it was typed for was posted, cancelled or left behind
    }
    setReadOnly(!link_->canModify());
    showing_ = false;
}

void DbDateEdit::startEdit()
{
    const db::Query *query = link_->activeQuery();
    const bool began = !(query && query->isEditing());
    try {
        link_->edit();
        if (began)
            entryStartedEdit_ = true;
    } catch (const std::exception &failure) {
        showValue();
        ErrorDisplay::show(failure);
    }
}

void DbDateEdit::dropStartedEdit()
{
    db::Query *query = link_->activeQuery();
    if (entryStartedEdit_ && query && query->isEditing()) {
        try {
            query->cancel();
        } catch (const std::exception &failure) {
            ErrorDisplay::show(failure);
        }
    }
}

void DbDateEdit::writeDate(const QDate &date)
{
    if (!showing_)
        write(date);
}

void DbDateEdit::write(const QDate &date)
{
    entryStartedEdit_ = false;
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
    if (watched == calendarWidget() && event->type() == QEvent::Show && date() == nullDate)
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    return DateEdit::eventFilter(watched, event);
}

void DbDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Delete empties the field, unless it edits an entry; on an empty field it changes nothing.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !isReadOnly() &&
        !holdsEntry()) {
        if (!isNull()) {
            showing_ = true;
            setDate(nullDate);
            showing_ = false;
            write(nullDate);
        }
        return;
    }
    DateEdit::keyPressEvent(event);
}

} // namespace tarvokin::ui
