// Dates as operators type them: the reading of a typed text, and the date editor driven by keys
// offscreen: whole dates typed over a selected text, the day or an empty editor, texts that name
// no date, and the sections, arrows and calendar that work as QDateEdit's.
#include "platform/ui/date_edit.h"
#include "platform/ui/typed_date.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include "tests/support/offscreen_main.h"

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDate &date, std::ostream *out)
{
    *out << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : "invalid");
}

using tarvokin::ui::DateEdit;
using tarvokin::ui::TypedDate;

namespace {

const QDate base(2026, 10, 13);

struct Reading {
    const char *text;
    bool canBegin;
    bool whole;
    QDate date; // read against `base`
};

class TypedDateReading : public ::testing::TestWithParam<Reading> {};

TEST_P(TypedDateReading, names_the_date_an_operator_means)
{
    const Reading &r = GetParam();
    const TypedDate typed(QString::fromUtf8(r.text));
    EXPECT_EQ(typed.canBegin(), r.canBegin);
    EXPECT_EQ(typed.isWhole(), r.whole);
    EXPECT_EQ(typed.date(base), r.date);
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
        // A day, or a day and a month: the rest from the date the field showed.
        Reading{"5", true, false, QDate(2026, 10, 5)}, Reading{"05.", true, false, QDate(2026, 10, 5)},
        Reading{"2.11", true, false, QDate(2026, 11, 2)}, Reading{"2.11.", true, false, QDate(2026, 11, 2)},
        Reading{"0211", true, false, QDate(2026, 11, 2)}, Reading{"31.11", true, false, QDate()},
        // Not a date yet.
        Reading{"", true, false, QDate()}, Reading{"02.11.20", true, false, QDate()},
        Reading{"021", true, false, QDate()}, Reading{"0211202", true, false, QDate()},
        // No date begins so.
        Reading{"ab", false, false, QDate()}, Reading{"2a", false, false, QDate()}, Reading{".", false, false, QDate()},
        Reading{"1..2", false, false, QDate()}, Reading{"123.4", false, false, QDate()},
        Reading{"1.2.3.4", false, false, QDate()}, Reading{"02.11.20261", false, false, QDate()},
        Reading{"021120261", false, false, QDate()}, Reading{"02 11", false, false, QDate()},
        Reading{"\xd9\xa2.11.2026", false, false, QDate()})); // an Arabic-Indic two

// A day alone or a day and a month has nothing to complete it in an empty field.
TEST(TypedDate, a_part_of_a_date_without_a_date_to_complete_it_names_none)
{
    EXPECT_EQ(TypedDate("2.11").date(), QDate());
    EXPECT_EQ(TypedDate("2").date(), QDate());
    EXPECT_EQ(TypedDate("2.11.2026").date(), QDate(2026, 11, 2));
}

// What the editor holds before the keys: its date with the whole text, the day, the month or the
// year selected or the caret before the day, or (with a special value text) the empty editor.
enum class Start { WholeText, Day, Caret, Month, Year, Empty };
// What ends the keys: nothing, Enter, or leaving the editor.
enum class End { None, Enter, Leave };

struct Typing {
    const char *name;
    Start start;
    const char *keys;
    End end;
    QString shown;
    QDate date; // invalid: the editor is empty
    bool invalid;
};

void PrintTo(const Typing &t, std::ostream *out)
{
    *out << t.name;
}

class DateEditTyping : public ::testing::TestWithParam<Typing> {
protected:
    std::unique_ptr<DateEdit> edit = std::make_unique<DateEdit>();

    void start(Start how)
    {
        if (how == Start::Empty) {
            edit->setMinimumDate(QDate(1753, 1, 1));
            edit->setSpecialValueText(QStringLiteral(" "));
            edit->setDate(edit->minimumDate());
            return;
        }
        edit->setDate(base);
        switch (how) {
        case Start::WholeText: QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier); break;
        case Start::Day: edit->setSelectedSection(QDateTimeEdit::DaySection); break;
        case Start::Caret: edit->findChild<QLineEdit *>()->setCursorPosition(0); break; // as a click there
        case Start::Month: edit->setSelectedSection(QDateTimeEdit::MonthSection); break;
        case Start::Year: edit->setSelectedSection(QDateTimeEdit::YearSection); break;
        case Start::Empty: break;
        }
    }

    void end(End how)
    {
        if (how == End::Enter) {
            QTest::keyClick(edit.get(), Qt::Key_Return);
        } else if (how == End::Leave) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit.get(), &out);
        }
    }

    QDate shownDate() const
    {
        return edit->specialValueText().isEmpty() || edit->date() != edit->minimumDate() ? edit->date() : QDate();
    }
};

TEST_P(DateEditTyping, the_editor_shows_the_date_it_holds)
{
    const Typing &t = GetParam();
    start(t.start);
    QTest::keyClicks(edit.get(), QString::fromUtf8(t.keys));
    end(t.end);
    EXPECT_EQ(edit->text(), t.shown);
    EXPECT_EQ(shownDate(), t.date);
    EXPECT_EQ(edit->showsInvalid(), t.invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DateEditTyping,
    ::testing::Values(
        // A whole date over the selected text, over the day, or into the empty editor.
        Typing{"all_dotted", Start::WholeText, "02.11.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"all_short_day", Start::WholeText, "2.11.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"all_digits", Start::WholeText, "02112026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"all_keypad_comma", Start::WholeText, "2,11,2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"day_dotted", Start::Day, "02.11.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"day_short", Start::Day, "2.11.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"caret_digits", Start::Caret, "02112026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"empty_dotted", Start::Empty, "02.11.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"empty_digits", Start::Empty, "02112026", End::Leave, "02.11.2026", QDate(2026, 11, 2), false},
        // A further digit after a whole date is refused.
        Typing{"all_extra_digit", Start::WholeText, "02.11.20261", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        // Over one section, as QDateEdit does; a day or a day and a month keep the rest.
        Typing{"day_only", Start::Day, "05", End::Enter, "05.10.2026", QDate(2026, 10, 5), false},
        Typing{"day_only_left", Start::Day, "5", End::Leave, "05.10.2026", QDate(2026, 10, 5), false},
        Typing{"all_day_month", Start::WholeText, "2.11", End::Enter, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"month", Start::Month, "11", End::None, "13.11.2026", QDate(2026, 11, 13), false},
        Typing{"year", Start::Year, "2025", End::None, "13.10.2025", QDate(2025, 10, 13), false},
        // Backspace takes back a character; a letter is refused.
        Typing{"backspace", Start::WholeText, "02.12\b1.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        Typing{"letters", Start::WholeText, "ab", End::Leave, "13.10.2026", base, false},
        Typing{"letter_inside", Start::WholeText, "02.x11.2026", End::None, "02.11.2026", QDate(2026, 11, 2), false},
        // A text that names no date stays as typed, shown as not valid, and the date stays.
        Typing{"no_such_day", Start::WholeText, "31.02.2026", End::None, "31.02.2026", base, true},
        Typing{"no_such_day_left", Start::WholeText, "31.02.2026", End::Leave, "31.02.2026", base, true},
        Typing{"short_year_typing", Start::WholeText, "02.11.20", End::None, "02.11.20", base, false},
        Typing{"short_year_enter", Start::WholeText, "02.11.20", End::Enter, "02.11.20", base, true},
        Typing{"short_year_left", Start::WholeText, "02.11.20", End::Leave, "02.11.20", base, true},
        Typing{"day_month_empty", Start::Empty, "2.11", End::Leave, "2.11", QDate(), true},
        Typing{"minimum_in_empty", Start::Empty, "01.01.1753", End::None, "01.01.1753", QDate(), true},
        Typing{"before_qt_range", Start::WholeText, "01.01.1000", End::None, "01.01.1000", base, true},
        // Emptied: the empty editor is empty again; an editor without one shows nothing, not valid.
        Typing{"empty_backspace", Start::Empty, "0\b", End::Leave, " ", QDate(), false},
        Typing{"all_emptied", Start::WholeText, "\b", End::Leave, "", base, true}),
    [](const ::testing::TestParamInfo<Typing> &info) { return std::string(info.param.name); });

class DateEditTest : public ::testing::Test {
protected:
    std::unique_ptr<DateEdit> edit = std::make_unique<DateEdit>();

    void SetUp() override { edit->setDate(base); }
    void selectAll() { QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier); }

    std::string refusal()
    {
        try {
            edit->checkedDate();
        } catch (const std::runtime_error &e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(DateEditTest, checked_date_ends_the_entry_and_refuses_a_text_that_names_no_date)
{
    selectAll();
    QTest::keyClicks(edit.get(), "2.11");
    EXPECT_EQ(edit->checkedDate(), QDate(2026, 11, 2));
    EXPECT_EQ(edit->text(), "02.11.2026");

    const struct {
        const char *keys;
        std::string message;
    } cases[] = {
        {"02.11.20", "\"02.11.20\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa)."},
        {"31.02.2026", "\"31.02.2026\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa)."},
        {"\b", "Scrieti o data: ziua, luna si anul (zz.ll.aaaa)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        edit->setDate(base);
        selectAll();
        QTest::keyClicks(edit.get(), c.keys);
        EXPECT_EQ(refusal(), c.message);
        EXPECT_TRUE(edit->showsInvalid());
        EXPECT_EQ(edit->date(), base);
    }
}

// QDateEdit keeps its date while a section is typed in part; the text is what counts.
TEST_F(DateEditTest, a_year_typed_in_part_is_refused_not_replaced)
{
    edit->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(edit.get(), "20");
    ASSERT_EQ(edit->text(), "13.10.20");
    EXPECT_EQ(refusal(), "\"13.10.20\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).");
    EXPECT_EQ(edit->text(), "13.10.20");
    EXPECT_TRUE(edit->showsInvalid());
    // Finishing the year as typed gives the date.
    QTest::keyClicks(edit.get(), "25");
    EXPECT_EQ(edit->checkedDate(), QDate(2025, 10, 13));
    EXPECT_FALSE(edit->showsInvalid());
}

TEST_F(DateEditTest, escape_drops_the_entry_and_a_set_date_replaces_it)
{
    selectAll();
    QTest::keyClicks(edit.get(), "02.1");
    EXPECT_TRUE(edit->holdsEntry());
    QTest::keyClick(edit.get(), Qt::Key_Escape);
    EXPECT_FALSE(edit->holdsEntry());
    EXPECT_EQ(edit->text(), "13.10.2026");

    selectAll();
    QTest::keyClicks(edit.get(), "31.02.2026");
    ASSERT_TRUE(edit->showsInvalid());
    edit->setDate(base);
    EXPECT_FALSE(edit->holdsEntry());
    EXPECT_FALSE(edit->showsInvalid());
    EXPECT_EQ(edit->text(), "13.10.2026");
}

TEST_F(DateEditTest, arrows_step_the_selected_section_and_end_an_entry_first)
{
    edit->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(edit.get(), Qt::Key_Up);
    EXPECT_EQ(edit->date(), QDate(2026, 11, 13));

    edit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(edit.get(), "05");
    QTest::keyClick(edit.get(), Qt::Key_Up); // the day typed, then one day on
    EXPECT_EQ(edit->date(), QDate(2026, 11, 6));
    EXPECT_EQ(edit->text(), "06.11.2026");

    selectAll();
    QTest::keyClicks(edit.get(), "02.11.20");
    QTest::keyClick(edit.get(), Qt::Key_Down); // no date to step from the entry: nothing moves
    EXPECT_EQ(edit->text(), "02.11.20");
    EXPECT_EQ(edit->date(), QDate(2026, 11, 6));
    EXPECT_TRUE(edit->showsInvalid());
}

TEST_F(DateEditTest, the_calendar_picks_a_date_also_over_an_entry)
{
    edit->show();
    selectAll();
    QTest::keyClicks(edit.get(), "02.11.20");
    QTest::mouseClick(edit.get(), Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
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
    selectAll();
    QTest::keyClicks(edit.get(), "31.02.2026");
    EXPECT_NE(edit->palette().color(QPalette::Text), usual);
    QTest::keyClick(edit.get(), Qt::Key_Backspace);
    QTest::keyClicks(edit.get(), "5");
    EXPECT_EQ(edit->text(), "31.02.2025"); // ... still no such day
    EXPECT_NE(edit->palette().color(QPalette::Text), usual);
    selectAll();
    QTest::keyClicks(edit.get(), "02.11.2026");
    EXPECT_EQ(edit->palette().color(QPalette::Text), usual);
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
