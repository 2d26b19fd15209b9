// Dates as operators type them: the reading of a typed text, and the date editor driven offscreen
// by real clicks and keys in a window: every gesture that enters the field followed by a whole
// date, half-edited texts that must be refused, parts chosen on purpose, and the arrows, the
// calendar and the empty editor.
#include "platform/ui/date_edit.h"
#include "platform/ui/typed_date.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>
#include "tests/support/date_gestures.h"
#include "tests/support/offscreen_main.h"

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDate &date, std::ostream *out)
{
    *out << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : "invalid");
}

using tarvokin::testsupport::DateGesture;
using tarvokin::testsupport::enterDateField;
using tarvokin::testsupport::typeIntoFocus;
using tarvokin::ui::DateEdit;
using tarvokin::ui::TypedDate;

namespace {

struct Reading {
    const char *text;
    bool canBegin;
    bool whole;
    QDate date;
};

class TypedDateReading : public ::testing::TestWithParam<Reading> {};

TEST_P(TypedDateReading, names_the_date_an_operator_means)
{
    const Reading &r = GetParam();
    const TypedDate typed(QString::fromUtf8(r.text));
    EXPECT_EQ(typed.canBegin(), r.canBegin);
    EXPECT_EQ(typed.isWhole(), r.whole);
    EXPECT_EQ(typed.date(), r.date);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedDateReading,
    ::testing::Values(
        // Whole dates, as operators type them.
        Reading{"02.11.2026", true, true, QDate(2026, 11, 2)}, Reading{"2.11.2026", true, true, QDate(2026, 11, 2)},
        Reading{"02112026", true, true, QDate(2026, 11, 2)}, Reading{"2/11/2026", true, true, QDate(2026, 11, 2)},
        Reading{"2,1,2026", true, true, QDate(2026, 1, 2)}, Reading{"29-02-2028", true, true, QDate(2028, 2, 29)},
        // Whole, but no such day.
        Reading{"31.02.2026", true, true, QDate()}, Reading{"29.02.2027", true, true, QDate()},
        Reading{"00.11.2026", true, true, QDate()}, Reading{"02.13.2026", true, true, QDate()},
        Reading{"02110000", true, true, QDate()},
        // A day, a day and a month, a short year: the beginning of a date, no date.
        Reading{"5", true, false, QDate()}, Reading{"05.", true, false, QDate()}, Reading{"2.11", true, false, QDate()},
        Reading{"2.11.", true, false, QDate()}, Reading{"0211", true, false, QDate()}, Reading{"", true, false, QDate()},
        Reading{"02.11.20", true, false, QDate()}, Reading{"13.11.1", true, false, QDate()},
        Reading{"021", true, false, QDate()}, Reading{"0211202", true, false, QDate()},
        // No date begins so.
        Reading{"ab", false, false, QDate()}, Reading{"2a", false, false, QDate()}, Reading{".", false, false, QDate()},
        Reading{"1..2", false, false, QDate()}, Reading{"123.4", false, false, QDate()},
        Reading{"1.2.3.4", false, false, QDate()}, Reading{"02.11.20261", false, false, QDate()},
        Reading{"021120261", false, false, QDate()}, Reading{"02 11", false, false, QDate()},
        Reading{"\xd9\xa2.11.2026", false, false, QDate()})); // an Arabic-Indic two

const QDate start(2026, 11, 13);
const std::string notADate = "\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).";

std::string refusalOf(const char *text)
{
    return "\"" + std::string(text) + notADate;
}

// A window as a form has it: a field before the date editor, the editor, a field after it.
class DateEditWindow {
public:
    // With `second`, a second date editor stands between the editor and the field after it.
    explicit DateEditWindow(DateEdit *second = nullptr)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(edit);
        if (second)
            layout->addWidget(second);
        layout->addWidget(after);
        edit->setDate(start);
        tarvokin::testsupport::showActive(&window);
    }

    // The date asked for, or the refusal's message.
    std::variant<QDate, std::string> asked()
    {
        try {
            return edit->checkedDate();
        } catch (const std::runtime_error &e) {
            return std::string(e.what());
        }
    }

    QWidget window;
    QLineEdit *before = new QLineEdit;
    DateEdit *edit = new DateEdit;
    QLineEdit *after = new QLineEdit;
};

// Every way into the field, then a whole date as operators write it: that date, nothing else.
using GestureAndText = std::tuple<DateGesture, const char *>;

class WholeDateAfterGesture : public ::testing::TestWithParam<GestureAndText> {};

TEST_P(WholeDateAfterGesture, is_the_date_taken)
{
    const auto [gesture, typed] = GetParam();
    DateEditWindow w;
    ASSERT_TRUE(enterDateField(w.edit, gesture));
    typeIntoFocus(typed);
    EXPECT_EQ(w.edit->text(), typed);
    EXPECT_EQ(w.asked(), (std::variant<QDate, std::string>(TypedDate(typed).date())));
    EXPECT_EQ(w.edit->text(), TypedDate(typed).date().toString("dd.MM.yyyy"));
}

INSTANTIATE_TEST_SUITE_P(Gestures, WholeDateAfterGesture,
                         ::testing::Combine(::testing::ValuesIn(tarvokin::testsupport::enteringGestures),
                                            ::testing::Values("29.09.2026", "29092026", "7.11.2026")));

// Keys after a gesture that leave a text in part, or a part typed over on purpose.
struct Edit {
    DateGesture gesture;
    const char *keys;
    std::variant<QDate, std::string> result;
};

void PrintTo(const Edit &e, std::ostream *out)
{
    *out << tarvokin::testsupport::gestureName(e.gesture) << " then \"" << e.keys << '"';
}

class EditAfterGesture : public ::testing::TestWithParam<Edit> {};

TEST_P(EditAfterGesture, gives_the_date_shown_or_is_refused)
{
    const Edit &e = GetParam();
    DateEditWindow w;
    ASSERT_TRUE(enterDateField(w.edit, e.gesture));
    typeIntoFocus(e.keys);
    const QString shown = w.edit->text();
    EXPECT_EQ(w.asked(), e.result);
    if (std::holds_alternative<std::string>(e.result)) {
        EXPECT_EQ(w.edit->text(), shown); // never replaced
        EXPECT_TRUE(w.edit->showsInvalid());
        EXPECT_EQ(w.edit->date(), start);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditAfterGesture,
    ::testing::Values(
        // Erasing the end of the year leaves no date; finishing it again gives one.
        Edit{DateGesture::ClickAfterEnd, "\b\b", refusalOf("13.11.20")},
        Edit{DateGesture::ClickAfterEnd, "\b\b27", QDate(2027, 11, 13)},
        Edit{DateGesture::ClickThenEnd, "\b", refusalOf("13.11.202")},
        Edit{DateGesture::Tab, "\b", std::string("Scrieti o data: ziua, luna si anul (zz.ll.aaaa).")},
        // A day, or a day and a month, is no date.
        Edit{DateGesture::ClickMonth, "7", refusalOf("7")},
        Edit{DateGesture::Tab, "7.11", refusalOf("7.11")},
        Edit{DateGesture::ClickDay, "13.11.1", refusalOf("13.11.1")},
        // No such day, and years no accounting date holds.
        Edit{DateGesture::Tab, "31.02.2026", refusalOf("31.02.2026")},
        Edit{DateGesture::ClickYearAgain, "31.12.1899", refusalOf("31.12.1899")},
        Edit{DateGesture::ShiftTab, "01012100", refusalOf("01012100")},
        Edit{DateGesture::Tab, "01.01.1900", QDate(1900, 1, 1)},
        Edit{DateGesture::Tab, "31.12.2099", QDate(2099, 12, 31)},
        // A part chosen on purpose is typed over.
        Edit{DateGesture::DoubleClickMonth, "2", QDate(2026, 2, 13)},
        Edit{DateGesture::DoubleClickMonth, "09", QDate(2026, 9, 13)},
        Edit{DateGesture::DoubleClickYear, "2025", QDate(2025, 11, 13)},
        Edit{DateGesture::DoubleClickYear, "25", refusalOf("13.11.25")},
        // A key no date could follow is refused as it is typed.
        Edit{DateGesture::Tab, "29.09.20261", QDate(2026, 9, 29)}, Edit{DateGesture::Tab, "2a9.x09.2026", QDate(2026, 9, 29)}));

// Tab and Shift+Tab after a typed date leave the field, forwards and backwards alike, with the date
// taken; the next date typed lands where the focus went.
TEST(DateEditLeaving, tab_and_shift_tab_leave_the_field_with_the_date_typed)
{
    auto *second = new DateEdit;
    second->setDate(start);
    DateEditWindow w(second);

    ASSERT_TRUE(enterDateField(second, DateGesture::ClickMonth));
    typeIntoFocus("29.11.2026");
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w.edit);
    EXPECT_EQ(second->date(), QDate(2026, 11, 29));
    EXPECT_EQ(second->text(), "29.11.2026");
    typeIntoFocus("02.11.2026");
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(w.edit->date(), QDate(2026, 11, 2));
    EXPECT_EQ(second->date(), QDate(2026, 11, 29));

    // Leaving a text that names no date keeps it, marked, and the date it had.
    typeIntoFocus("3.11");
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.after);
    EXPECT_EQ(second->text(), "3.11");
    EXPECT_TRUE(second->showsInvalid());
    EXPECT_EQ(second->date(), QDate(2026, 11, 29));
}

class DateEditTest : public ::testing::Test {
protected:
    DateEditWindow w;
    DateEdit *edit = w.edit;

    void selectAll() { QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier); }
};

TEST_F(DateEditTest, escape_drops_the_entry_and_a_set_date_replaces_it)
{
    edit->setFocus();
    selectAll();
    QTest::keyClicks(edit, "02.1");
    EXPECT_TRUE(edit->holdsEntry());
    QSignalSpy dropped(edit, &DateEdit::entryDropped);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->holdsEntry());
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(edit->text(), "13.11.2026");

    selectAll();
    QTest::keyClicks(edit, "31.02.2026");
    ASSERT_TRUE(edit->showsInvalid());
    edit->setDate(start);
    EXPECT_FALSE(edit->holdsEntry());
    EXPECT_FALSE(edit->showsInvalid());
    EXPECT_EQ(edit->text(), "13.11.2026");
}

TEST_F(DateEditTest, arrows_step_the_part_chosen_within_the_years_and_read_an_entry_first)
{
    edit->setFocus();
    edit->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->date(), QDate(2026, 12, 13));

    QTest::mouseDClick(edit->findChild<QLineEdit *>(), Qt::LeftButton, {},
                       tarvokin::testsupport::caretPoint(edit->findChild<QLineEdit *>(), 8));
    QTest::keyClick(edit, Qt::Key_Down); // the year chosen by the double-click
    EXPECT_EQ(edit->date(), QDate(2025, 12, 13));

    selectAll();
    QTest::keyClicks(edit, "05.11.2026");
    QTest::keyClick(edit, Qt::Key_Up); // the entry read, then stepped
    EXPECT_NE(edit->date(), QDate(2025, 12, 13));
    EXPECT_EQ(edit->text(), edit->date().toString("dd.MM.yyyy"));

    selectAll();
    QTest::keyClicks(edit, "02.11.20");
    const QDate before = edit->date();
    QTest::keyClick(edit, Qt::Key_Down); // no date to step from the entry: nothing moves
    EXPECT_EQ(edit->text(), "02.11.20");
    EXPECT_EQ(edit->date(), before);
    EXPECT_TRUE(edit->showsInvalid());

    QSignalSpy changed(edit, &QDateEdit::dateChanged);
    edit->setDate(QDate(2099, 12, 13));
    edit->setSelectedSection(QDateTimeEdit::YearSection);
    changed.clear();
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->date(), QDate(2099, 12, 13));
    EXPECT_EQ(changed.count(), 0);
    edit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->date(), QDate(2099, 12, 14));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DateEditTest, the_calendar_picks_a_date_also_over_an_entry)
{
    edit->setFocus();
    selectAll();
    QTest::keyClicks(edit, "02.11.20");
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
    ASSERT_TRUE(edit->calendarWidget()->isVisible());
    EXPECT_EQ(edit->text(), "02.11.20");
    edit->calendarWidget()->setSelectedDate(QDate(2026, 11, 20));
    QTest::keyClick(edit->calendarWidget()->findChild<QTableView *>(), Qt::Key_Return); // the month's grid
    EXPECT_FALSE(edit->calendarWidget()->isVisible());
    EXPECT_EQ(edit->date(), QDate(2026, 11, 20));
    EXPECT_EQ(edit->text(), "20.11.2026");
    EXPECT_FALSE(edit->showsInvalid());
}

TEST_F(DateEditTest, a_text_that_names_no_date_is_painted_as_not_valid)
{
    const QColor usual = edit->palette().color(QPalette::Text);
    edit->setFocus();
    selectAll();
    QTest::keyClicks(edit, "31.02.2026");
    EXPECT_NE(edit->palette().color(QPalette::Text), usual);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "5");
    EXPECT_EQ(edit->text(), "31.02.2025"); // ... still no such day
    EXPECT_NE(edit->palette().color(QPalette::Text), usual);
    selectAll();
    QTest::keyClicks(edit, "02.11.2026");
    EXPECT_EQ(edit->palette().color(QPalette::Text), usual);
}

// An editor that may be empty: keys that add no digit leave it empty and start nothing; a digit
// erased again, or Escape, drops the entry; a date emptied empties the editor.
TEST_F(DateEditTest, an_empty_editor_stays_empty_under_keys_that_add_no_digit)
{
    edit->setMinimumDate(QDate(1753, 1, 1));
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(edit->minimumDate());
    QSignalSpy edited(edit, &DateEdit::entryEdited), dropped(edit, &DateEdit::entryDropped);
    for (DateGesture gesture : {DateGesture::Tab, DateGesture::ClickDay}) {
        ASSERT_TRUE(enterDateField(edit, gesture));
        for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Up})
            QTest::keyClick(edit, key);
        selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_FALSE(edit->holdsEntry());
        EXPECT_EQ(edit->date(), edit->minimumDate());
        EXPECT_EQ(edit->checkedDate(), QDate());
    }
    EXPECT_EQ(edited.count(), 0);

    typeIntoFocus("2\b");
    EXPECT_FALSE(edit->holdsEntry());
    EXPECT_EQ(dropped.count(), 1);
    typeIntoFocus("2");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(dropped.count(), 2);
    EXPECT_EQ(edit->checkedDate(), QDate());

    typeIntoFocus("02112026");
    EXPECT_EQ(edit->checkedDate(), QDate(2026, 11, 2));
    selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->date(), edit->minimumDate());
    EXPECT_EQ(edit->text(), " ");
    typeIntoFocus("01.01.1753"); // the stand-in for empty is no date to type
    EXPECT_EQ(std::get<std::string>(w.asked()), refusalOf("01.01.1753"));
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
