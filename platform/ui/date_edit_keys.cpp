// The date editor's keys: typing, erasing and moving the caret in an entry.
#include "platform/ui/date_edit.h"

#include "platform/ui/typed_date.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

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

bool withoutModifiers(const QKeyEvent *event)
{
    return !(event->modifiers() & ~Qt::KeypadModifier);
}

} // namespace

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly() && takeKey(event))
        return;
    QDateEdit::keyPressEvent(event);
}

// True when the key was handled here; the rest go to QDateEdit.
bool DateEdit::takeKey(QKeyEvent *event)
{
    if (const QChar typed = typedCharacter(event); !typed.isNull()) {
        insert(QString(typed));
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        insert(QGuiApplication::clipboard()->text().trimmed());
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (lineEdit()->hasSelectedText()) {
            lineEdit()->copy();
            erase(true);
        }
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        lineEdit()->copy();
        return true;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return true; // the line edit's history would bring back texts that bypass the entry
    if (event->matches(QKeySequence::SelectAll)) {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->selectAll();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (withoutModifiers(event))
            erase(event->key() == Qt::Key_Backspace);
        return true;
    case Qt::Key_Escape:
        if (!holdsEntry())
            return false;
        abandonEntry();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return moveCaret(event);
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
    case Qt::Key_F4:
        // They act on the date: the entry is read first, and while it names none they do nothing.
        if (settle())
            return false;
        event->accept();
        return true;
    default:
        if (!holdsEntry())
            return false;
        event->accept();
        return true;
    }
}

bool DateEdit::moveCaret(QKeyEvent *event)
{
    if (holdsEntry())
        passToText(event);
    else
        QDateEdit::keyPressEvent(event);
    // A part selected with Shift is chosen on purpose; on the date's text a caret moved alone
    // leaves the next digit to start afresh.
    if ((event->modifiers() & Qt::ShiftModifier) && lineEdit()->hasSelectedText())
        atCaret_ = true;
    else if (!holdsEntry())
        atCaret_ = false;
    return true;
}

bool DateEdit::typesAfresh() const
{
    if (showsEmpty())
        return true;
    if (holdsEntry())
        return !atCaret_;
    return !(atCaret_ && lineEdit()->hasSelectedText());
}

void DateEdit::insert(const QString &typed)
{
    if (typesAfresh()) {
        offer(typed, static_cast<int>(typed.size()), true);
        return;
    }
    QString text = lineEdit()->text();
    int caret = lineEdit()->cursorPosition();
    if (lineEdit()->hasSelectedText()) {
        caret = lineEdit()->selectionStart();
        text.remove(caret, lineEdit()->selectedText().size());
    }
    text.insert(caret, typed);
    offer(text, caret + static_cast<int>(typed.size()), true);
}

void DateEdit::erase(bool backward)
{
    if (showsEmpty())
        return; // an empty editor stays as it was
    QString text = lineEdit()->text();
    int caret = lineEdit()->cursorPosition();
    if (lineEdit()->hasSelectedText()) {
        caret = lineEdit()->selectionStart();
        text.remove(caret, lineEdit()->selectedText().size());
    } else if (backward) {
        if (caret == 0)
            return;
        text.remove(--caret, 1);
    } else {
        if (caret >= text.size())
            return;
        text.remove(caret, 1);
    }
    offer(text, caret, false);
}

void DateEdit::offer(const QString &text, int caret, bool insertion)
{
    // Erasing is never refused: a date being corrected may pass through texts no date begins with.
    if (insertion && !TypedDate(text).canBegin())
        return;
    if (text.isEmpty() && hasEmptyState()) {
        if (shownDate().isValid())
            take(minimumDate()); // emptied: the editor is empty at once
        else
            abandonEntry(); // back to the empty editor it was
        return;
    }
    atCaret_ = true;
    const TypedDate typed(text);
    invalid_ = typed.isWhole() && !accepts(typed.date());
    showEntry(text, caret);
    emit entryEdited();
}

} // namespace tarvokin::ui
