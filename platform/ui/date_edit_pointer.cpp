// The date editor's mouse on its text: a click leaves the next digit to start afresh, a
// double-click chooses a part to type over.
#include "platform/ui/date_edit.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace tarvokin::ui {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// True when the event was handled here; the text then never sees it on its own.
bool DateEdit::takeMouse(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            atCaret_ = false;
        break;
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || isReadOnly())
            break;
        choosePartAt(lineEdit()->cursorPositionAt(mouse->position().toPoint()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A part dragged over is chosen on purpose.
        if (lineEdit()->hasSelectedText() && lineEdit()->selectedText() != lineEdit()->text())
            atCaret_ = true;
        break;
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    if (!holdsEntry())
        return false;
    passToText(event);
    return true;
}

void DateEdit::choosePartAt(int position)
{
    if (showsEmpty())
        return;
    const QString text = lineEdit()->text();
    int start = position, end = position;
    while (start > 0 && isAsciiDigit(text[start - 1]))
        --start;
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    if (start == end)
        return;
    atCaret_ = true;
    if (holdsEntry()) {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setSelection(start, end - start);
        return;
    }
    // The date's own text: its section, so that the arrow keys step the part chosen.
    int before = 0;
    for (int i = 1; i <= start; ++i)
        if (isAsciiDigit(text[i - 1]) && !isAsciiDigit(text[i]))
            ++before;
    setSelectedSection(before == 0 ? DaySection : before == 1 ? MonthSection : YearSection);
}

} // namespace tarvokin::ui
