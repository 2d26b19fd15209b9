#pragma once
// The gestures an operator uses to get into a date field before typing: Tab or Shift+Tab from the
// field's neighbours, a click into a part of its text with the focus elsewhere or in the field
// already, a click after its last digit, the caret moved with a key, a double-click on a part. The
// field must stand in a shown, active window; keys go to whatever has the focus, as a keyboard's do.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <ostream>

namespace tarvokin::testsupport {

enum class DateGesture {
    Tab,             // Tab from the widget before the field
    ShiftTab,        // Shift+Tab from the widget after it
    ClickDay,        // one click into the day, the focus elsewhere
    ClickMonth,      // one click into the month, the focus elsewhere
    ClickYearAgain,  // a click into the day, then a second one into the year
    ClickAfterEnd,   // one click after the last digit
    ClickThenEnd,    // a click into the month, then End
    ClickThenHome,   // a click into the year, then Home
    DoubleClickMonth, // the month chosen on purpose
    DoubleClickYear,  // the year chosen on purpose
};

inline const char *gestureName(DateGesture gesture)
{
    switch (gesture) {
    case DateGesture::Tab: return "Tab";
    case DateGesture::ShiftTab: return "Shift+Tab";
    case DateGesture::ClickDay: return "click into the day";
    case DateGesture::ClickMonth: return "click into the month";
    case DateGesture::ClickYearAgain: return "second click into the year";
    case DateGesture::ClickAfterEnd: return "click after the end";
    case DateGesture::ClickThenEnd: return "click, End";
    case DateGesture::ClickThenHome: return "click, Home";
    case DateGesture::DoubleClickMonth: return "double-click on the month";
    case DateGesture::DoubleClickYear: return "double-click on the year";
    }
    return "?";
}

inline void PrintTo(DateGesture gesture, std::ostream *out)
{
    *out << gestureName(gesture);
}

// The gestures that enter a field without choosing a part of it: a whole date typed after any of
// them is the date taken.
inline constexpr DateGesture enteringGestures[] = {
    DateGesture::Tab,           DateGesture::ShiftTab,      DateGesture::ClickDay,
    DateGesture::ClickMonth,    DateGesture::ClickYearAgain, DateGesture::ClickAfterEnd,
    DateGesture::ClickThenEnd,  DateGesture::ClickThenHome,
};

// The point of the text at which a click puts the caret just before character `index`.
inline QPoint caretPoint(QLineEdit *text, int index)
{
    const int y = text->height() / 2;
    for (int x = 0; x < text->width(); ++x)
        if (text->cursorPositionAt(QPoint(x, y)) == index)
            return QPoint(x + 1, y);
    return QPoint(text->width() - 2, y);
}

// The next (or previous) widget that Tab (or Shift+Tab) reaches from `from`.
inline QWidget *tabNeighbour(QWidget *from, bool next)
{
    QWidget *w = from;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() ||
                           w->focusProxy() || w->isWindow()));
    return w;
}

inline void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
}

// Leaves the focus on some other widget of the window, as before an operator turns to the field.
inline void focusElsewhere(QWidget *field)
{
    QWidget *other = tabNeighbour(field, true);
    other->setFocus(Qt::OtherFocusReason);
}

// Brings the focus into `field` (a date editor) by `gesture`; true when the field has it then.
inline bool enterDateField(QWidget *field, DateGesture gesture)
{
    QLineEdit *text = field->findChild<QLineEdit *>();
    const auto click = [text](int index) { QTest::mouseClick(text, Qt::LeftButton, {}, caretPoint(text, index)); };
    focusElsewhere(field);
    switch (gesture) {
    case DateGesture::Tab: {
        QWidget *before = tabNeighbour(field, false);
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        break;
    }
    case DateGesture::ShiftTab: {
        QWidget *after = tabNeighbour(field, true);
        after->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    }
    case DateGesture::ClickDay: click(1); break;
    case DateGesture::ClickMonth: click(4); break;
    case DateGesture::ClickYearAgain:
        click(1);
        QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks, not a double-click
        click(8);
        break;
    case DateGesture::ClickAfterEnd: QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 3, text->height() / 2)); break;
    case DateGesture::ClickThenEnd:
        click(4);
        QTest::keyClick(field, Qt::Key_End);
        break;
    case DateGesture::ClickThenHome:
        click(8);
        QTest::keyClick(field, Qt::Key_Home);
        break;
    case DateGesture::DoubleClickMonth: QTest::mouseDClick(text, Qt::LeftButton, {}, caretPoint(text, 4)); break;
    case DateGesture::DoubleClickYear: QTest::mouseDClick(text, Qt::LeftButton, {}, caretPoint(text, 8)); break;
    }
    return QApplication::focusWidget() == field;
}

// Keys typed into whatever has the focus; "\b" is Backspace.
inline void typeIntoFocus(const char *keys)
{
    for (const char *k = keys; *k; ++k)
        QTest::keyClick(QApplication::focusWidget(), *k);
}

} // namespace tarvokin::testsupport
