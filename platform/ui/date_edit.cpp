#include "platform/ui/date_edit.h"

#include "platform/ui/typed_date.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <stdexcept>

namespace tarvokin::ui {

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setDateRange(QDate(firstYear, 1, 1), QDate(lastYear, 12, 31));
    // The date changes only through an entry read whole, never by QDateTimeEdit following the text.
    setKeyboardTracking(false);
    lineEdit()->installEventFilter(this);
    // A change that reached the text some other way (the context menu's Paste, an input method)
    // is an entry like a typed one.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!holdsEntry() && text != shownText())
            offer(text, lineEdit()->cursorPosition(), false);
    });
}

bool DateEdit::holdsEntry() const
{
    return entry_ && lineEdit()->text() == *entry_;
}

bool DateEdit::showsInvalid() const
{
    return invalid_ && holdsEntry();
}

QDate DateEdit::checkedDate()
{
    // Whatever the editor shows is what is read: a text that is not its date's is an entry.
    if (!holdsEntry() && lineEdit()->text() != shownText())
        showEntry(lineEdit()->text(), lineEdit()->cursorPosition());
    if (!settle())
        refuse(*entry_);
    return shownDate();
}

void DateEdit::stepBy(int steps)
{
    // An empty editor has no date to step from.
    if (showsEmpty())
        return;
    const QDate from = date();
    {
        const QSignalBlocker quiet(this);
        QDateEdit::stepBy(steps);
    }
    if (inYears(from) && !inYears(date())) {
        const QSignalBlocker quiet(this);
        setDate(from);
    } else if (date() != from) {
        emit dateTimeChanged(dateTime());
        emit dateChanged(date());
    }
}

void DateEdit::dropEntry()
{
    const bool shown = holdsEntry();
    entry_.reset();
    invalid_ = false;
    atCaret_ = false;
    if (shown)
        setDate(date()); // shows the date's text again
    syncMark();
}

void DateEdit::abandonEntry()
{
    const bool held = holdsEntry();
    dropEntry();
    if (held)
        emit entryDropped();
}

QDate DateEdit::shownDate() const
{
    return hasEmptyState() && date() == minimumDate() ? QDate() : date();
}

QString DateEdit::shownText() const
{
    return shownDate().isValid() ? textFromDateTime(dateTime()) : specialValueText();
}

bool DateEdit::inYears(const QDate &date)
{
    return date.year() >= firstYear && date.year() <= lastYear;
}

bool DateEdit::accepts(const QDate &date) const
{
    return date.isValid() && inYears(date) && date >= minimumDate() && date <= maximumDate() &&
           !(hasEmptyState() && date == minimumDate());
}

bool DateEdit::settle()
{
    if (!holdsEntry())
        return true;
    if (entry_->isEmpty() && hasEmptyState()) {
        take(minimumDate());
        return true;
    }
    const QDate named = TypedDate(*entry_).date();
    if (accepts(named)) {
        take(named);
        return true;
    }
    invalid_ = true;
    syncMark();
    return false;
}

void DateEdit::take(const QDate &date)
{
    entry_.reset();
    invalid_ = false;
    atCaret_ = false;
    setDate(date); // replaces the text even when the date stays
    syncMark();
}

void DateEdit::showEntry(const QString &text, int caret)
{
    entry_ = text;
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(text);
        lineEdit()->setCursorPosition(caret);
    }
    syncMark();
}

void DateEdit::passToText(QEvent *event)
{
    const QSignalBlocker quiet(lineEdit());
    static_cast<QObject *>(lineEdit())->event(event);
}

void DateEdit::refuse(const QString &text)
{
    invalid_ = true;
    syncMark();
    setFocus();
    const QString message = text.isEmpty()
                                ? QStringLiteral("Scrieti o data: ziua, luna si anul (zz.ll.aaaa).")
                                : QStringLiteral("\"%1\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).").arg(text);
    throw std::runtime_error(message.toStdString());
}

void DateEdit::syncMark()
{
    const bool show = showsInvalid();
    if (show == markShown_)
        return;
    markShown_ = show;
    if (show) {
        QPalette marked = palette();
        marked.setColor(QPalette::Base, QColor(255, 224, 224));
        marked.setColor(QPalette::Text, QColor(176, 0, 0));
        setPalette(marked);
    } else {
        setPalette(QPalette());
    }
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    if (holdsEntry()) {
        passToText(event);
        QWidget::focusInEvent(event);
    } else {
        QDateEdit::focusInEvent(event);
    }
    // Entered from the keyboard, the whole text is selected, as what is typed replaces it. Coming
    // back to the window or from the calendar, typing goes on where it was.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
        atCaret_ = false;
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->selectAll();
    }
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    if (!settle()) {
        // The refused text stays in view; QAbstractSpinBox would put the date's text back.
        passToText(event);
        QWidget::focusOutEvent(event);
        emit editingFinished();
        return;
    }
    QDateEdit::focusOutEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab leave the editor, forwards and backwards alike, instead of moving between
    // its sections: a date typed next lands in the field the operator went to.
    settle();
    return QWidget::focusNextPrevChild(next);
}

void DateEdit::showEvent(QShowEvent *event)
{
    const std::optional<QString> kept = holdsEntry() ? entry_ : std::nullopt;
    const int caret = lineEdit()->cursorPosition();
    QDateEdit::showEvent(event);
    if (kept)
        showEntry(*kept, caret);
}

void DateEdit::wheelEvent(QWheelEvent *event)
{
    if (!settle()) {
        event->accept();
        return;
    }
    QDateEdit::wheelEvent(event);
}

void DateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (!settle()) {
        event->accept();
        return;
    }
    QDateEdit::contextMenuEvent(event);
}

bool DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::Paint)
            syncMark(); // the date may have replaced a refused entry since
        else if (takeMouse(event))
            return true;
    }
    return QDateEdit::eventFilter(watched, event);
}

QValidator::State DateEdit::validate(QString &input, int &pos) const
{
    // An entry is no date yet; QDateTimeEdit's own reading would change it.
    if (entry_ && input == *entry_)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DateEdit::fixup(QString &input) const
{
    if (!entry_ || input != *entry_)
        QDateEdit::fixup(input);
}

} // namespace tarvokin::ui
