#include "platform/ui/date_edit.h"

#include "platform/ui/typed_date.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <stdexcept>

namespace tarvokin::ui {
namespace {

// The character a key types, when it types one and no command modifier is held.
QChar typedCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return {};
    const QString text = event->text();
    return text.size() == 1 && text[0].isPrint() ? text[0] : QChar();
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    lineEdit()->installEventFilter(this);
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
    if (!settle())
        refuse(*entry_);
    // A month or a year typed over only in part is no date either.
    QString text = lineEdit()->text();
    if (text != shownText()) {
        int pos = lineEdit()->cursorPosition();
        if (validate(text, pos) != QValidator::Acceptable) {
            invalid_ = true;
            showEntry(lineEdit()->text());
            refuse(*entry_);
        }
        interpretText();
    }
    return shownDate();
}

void DateEdit::dropEntry()
{
    const bool shown = holdsEntry();
    entry_.reset();
    invalid_ = false;
    if (shown)
        setDate(date()); // shows the date's text again
    syncMark();
}

QDate DateEdit::shownDate() const
{
    return hasEmptyState() && date() == minimumDate() ? QDate() : date();
}

QString DateEdit::shownText() const
{
    return shownDate().isValid() ? textFromDateTime(dateTime()) : specialValueText();
}

bool DateEdit::accepts(const QDate &date) const
{
    return date.isValid() && date >= minimumDate() && date <= maximumDate() &&
           !(hasEmptyState() && date == minimumDate());
}

bool DateEdit::wholeTextSelected() const
{
    return lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();
}

bool DateEdit::atDayStart() const
{
    if (!lineEdit()->hasSelectedText())
        return lineEdit()->cursorPosition() == 0;
    return lineEdit()->selectionStart() == 0 && lineEdit()->selectedText() == sectionText(DaySection);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly()) {
        const QChar typed = typedCharacter(event);
        if (holdsEntry() ? takenByEntry(event, typed) : startsEntry(event, typed))
            return;
        // Any other key acts on the date: the entry ends first, and while it names no date the key
        // does nothing.
        if (!settle()) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool DateEdit::startsEntry(QKeyEvent *event, QChar typed)
{
    const bool empty = !shownDate().isValid();
    if (!typed.isNull() && (wholeTextSelected() || empty || (isAsciiDigit(typed) && atDayStart()))) {
        type(QString(typed));
        return true;
    }
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
        event->modifiers() == Qt::NoModifier && wholeTextSelected() && !empty) {
        type(QString());
        return true;
    }
    return false;
}

bool DateEdit::takenByEntry(QKeyEvent *event, QChar typed)
{
    const QString kept = wholeTextSelected() ? QString() : *entry_;
    if (!typed.isNull()) {
        type(kept + typed);
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->selectAll();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        type(kept.isEmpty() ? kept : kept.chopped(1));
        return true;
    case Qt::Key_Delete:
        if (kept.isEmpty())
            type(kept);
        return true;
    case Qt::Key_Escape:
        dropEntry();
        return true;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (settle())
            return false;
        event->ignore();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return false;
    default:
        event->accept();
        return true;
    }
}

void DateEdit::type(const QString &text)
{
    const TypedDate typed(text);
    if (!typed.canBegin())
        return;
    if (text.isEmpty() && hasEmptyState()) {
        take(minimumDate());
        return;
    }
    if (typed.isWhole() && accepts(typed.date())) {
        take(typed.date());
        // At the year's end, as after typing over the year: a further digit is refused.
        lineEdit()->setCursorPosition(static_cast<int>(lineEdit()->text().size()));
        return;
    }
    invalid_ = typed.isWhole();
    showEntry(text);
    emit entryEdited();
}

bool DateEdit::settle()
{
    if (!holdsEntry())
        return true;
    const QDate named = TypedDate(*entry_).date(shownDate());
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
    setDate(date); // replaces the text even when the date stays
    syncMark();
}

void DateEdit::showEntry(const QString &text)
{
    entry_ = text;
    {
        // QDateTimeEdit follows its text section by section and would put its date back.
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(text);
    }
    syncMark();
}

void DateEdit::refuse(const QString &text)
{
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

void DateEdit::passToTextQuietly(QFocusEvent *event)
{
    // QDateTimeEdit follows its text's signals and would read the entry as a date.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->event(event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    if (!holdsEntry()) {
        QDateEdit::focusInEvent(event);
        return;
    }
    passToTextQuietly(event);
    QWidget::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    if (!settle()) {
        // The refused text stays in view; QAbstractSpinBox would put the date's text back.
        passToTextQuietly(event);
        QWidget::focusOutEvent(event);
        emit editingFinished();
        return;
    }
    QDateEdit::focusOutEvent(event);
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab moves from section to section; from a refused entry it leaves the editor.
    if (!settle())
        return QWidget::focusNextPrevChild(next);
    return QDateEdit::focusNextPrevChild(next);
}

void DateEdit::showEvent(QShowEvent *event)
{
    const std::optional<QString> kept = holdsEntry() ? entry_ : std::nullopt;
    QDateEdit::showEvent(event);
    if (kept)
        showEntry(*kept);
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
        switch (event->type()) {
        case QEvent::Paint:
            syncMark(); // the date may have replaced a refused entry since
            break;
        // A click ends the entry; while it names none, the caret stays at its end.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!settle())
                return true;
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (holdsEntry())
                return true;
            break;
        default:
            break;
        }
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
