// The data-aware editors and the record navigator over a real query: what they show as the query
// moves, opens and closes, what typing writes (and when it starts an edit or a new row), and the
// navigator's buttons with its confirmation before a delete.
#include "../db/db_test.h"

#include "platform/db/connection.h"
#include "platform/db/field_list.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/error_display.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "tests/support/offscreen_main.h"

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace tarvokin;
using Nav = ui::DbNavigator;

namespace {

class DataAwareTest : public db::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("CREATE TABLE t (k serial PRIMARY KEY, note text, other text, day date)");
        exec("INSERT INTO t (note, other, day) VALUES ('first', 'a', '2026-03-01'), ('second', 'b', NULL)");
        connection = std::make_unique<db::Connection>(settings());
        query = std::make_unique<db::Query>(*connection, "dsT", "select * from t where k >= :from order by k",
                                            db::parseFieldList("k: integer; note, other: long text; day: date"));
        query->param("from").setInt(1);
        query->setUpdateTable("t");
        query->setKeyFields({"k"});
        source = std::make_unique<ui::DataSource>();
        source->setQuery(query.get());
        memo = std::make_unique<ui::DbMemo>();
        memo->dataBinding()->setFieldName("note");
        memo->dataBinding()->setDataSource(source.get());
        date = std::make_unique<ui::DbDateEdit>();
        date->dataBinding()->setFieldName("day");
        date->dataBinding()->setDataSource(source.get());
        navigator = std::make_unique<Nav>();
        navigator->setDataSource(source.get());
        ui::ErrorDisplay::setSink([this](const QString &, const QString &text) { errors.push_back(text); });
        ui::Prompter::setAnswerer([this](const QString &text) {
            asked.push_back(text);
            return answer;
        });
    }

    void TearDown() override
    {
        ui::ErrorDisplay::setSink({});
        ui::Prompter::setAnswerer({});
        navigator.reset();
        date.reset();
        memo.reset();
        source.reset();
        query.reset();
        connection.reset();
        DbTest::TearDown();
    }

    bool enabled(Nav::Button b) const { return navigator->button(b)->isEnabled(); }

    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<ui::DataSource> source;
    std::unique_ptr<ui::DbMemo> memo;
    std::unique_ptr<ui::DbDateEdit> date;
    std::unique_ptr<Nav> navigator;
    std::vector<QString> errors;
    std::vector<QString> asked;
    ui::Prompter::Answer answer = ui::Prompter::Answer::No;
};

TEST_F(DataAwareTest, editors_show_the_current_row_and_nothing_while_the_query_is_closed)
{
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(date->isNull());

    query->open();
    EXPECT_EQ(memo->toPlainText(), "first");
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_EQ(date->date(), QDate(2026, 3, 1));
    query->next();
    EXPECT_EQ(memo->toPlainText(), "second");
    EXPECT_TRUE(date->isNull());
    EXPECT_EQ(date->text().trimmed(), "");
    // Its calendar opens on this month.
    date->show();
    QTest::mouseClick(date.get(), Qt::LeftButton, {}, QPoint(date->width() - 5, date->height() / 2));
    ASSERT_TRUE(date->calendarWidget()->isVisible());
    EXPECT_EQ(date->calendarWidget()->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(date->calendarWidget()->monthShown(), QDate::currentDate().month());
    date->calendarWidget()->window()->hide();
    EXPECT_TRUE(date->isNull());

    query->close();
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_TRUE(memo->isReadOnly());

    // The source may lose its query for good.
    query->open();
    query.reset();
    EXPECT_EQ(source->query(), nullptr);
    EXPECT_EQ(memo->toPlainText(), "");
    EXPECT_TRUE(memo->isReadOnly());
}

TEST_F(DataAwareTest, typing_puts_the_row_into_editing_and_post_writes_it)
{
    query->open();
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo.get(), " row");
    EXPECT_EQ(query->state(), db::Query::State::Edit);
    EXPECT_EQ(query->asString("note"), "first row");
    EXPECT_EQ(memo->toPlainText(), "first row");

    date->setDate(QDate(2026, 4, 2));
    EXPECT_EQ(query->asDate("day"), Date(std::chrono::year(2026) / 4 / 2));
    query->post();
    EXPECT_EQ(scalar("SELECT concat_ws('|', note, day) FROM t WHERE k = 1"), "first row|2026-04-02");

    // Emptying an editor writes null.
    memo->selectAll();
    QTest::keyClick(memo.get(), Qt::Key_Delete);
    QTest::keyClick(date.get(), Qt::Key_Delete);
    EXPECT_TRUE(date->isNull());
    query->post();
    EXPECT_EQ(scalar("SELECT (note IS NULL)::text || (day IS NULL)::text FROM t WHERE k = 1"), "truetrue");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DataAwareTest, typing_into_a_query_without_rows_starts_a_row_with_only_that_field)
{
    query->param("from").setInt(100);
    query->open();
    ASSERT_EQ(query->recordCount(), 0);
    QTest::keyClicks(memo.get(), "new");
    EXPECT_EQ(query->state(), db::Query::State::Insert);
    EXPECT_EQ(memo->toPlainText(), "new"); // no keystroke lost to the new row
    query->post();
    EXPECT_EQ(scalar("SELECT concat_ws('|', note, coalesce(other, 'null'), coalesce(day::text, 'null')) "
                     "FROM t WHERE k = 3"),
              "new|null|null");
    EXPECT_EQ(query->asInt("k"), 3); // the key the database gave
}

TEST_F(DataAwareTest, without_auto_edit_editors_are_read_only_until_the_row_is_edited)
{
    source->setAutoEdit(false);
    query->open();
    EXPECT_TRUE(memo->isReadOnly());
    QTest::keyClicks(memo.get(), "x");
    EXPECT_EQ(query->state(), db::Query::State::Browse);
    EXPECT_EQ(memo->toPlainText(), "first");
    query->edit();
    EXPECT_FALSE(memo->isReadOnly());
}

TEST_F(DataAwareTest, a_refused_write_is_shown_and_the_editor_shows_the_field_again)
{
    // A read-only field the editor was bound to by mistake.
    query->setFields(db::parseFieldList("k: integer; note: long text, read-only; other: long text; day: date"));
    query->open();
    EXPECT_TRUE(memo->isReadOnly());
    query->edit();
    EXPECT_TRUE(memo->isReadOnly());
    memo->setReadOnly(false); // as if a keystroke got through
    QTest::keyClicks(memo.get(), "x");
    EXPECT_EQ(memo->toPlainText(), "first");
    EXPECT_EQ(query->asString("note"), "first");
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors.front().contains("note"));
}

TEST_F(DataAwareTest, navigator_buttons_apply_where_their_action_applies)
{
    navigator->setVisibleButtons({Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel, Nav::Refresh});
    navigator->show();
    std::vector<std::string> shown;
    for (int b = 0; b < Nav::ButtonCount; ++b)
        if (navigator->button(static_cast<Nav::Button>(b))->isVisible())
            shown.push_back(navigator->button(static_cast<Nav::Button>(b))->objectName().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Insert", "Delete", "Post", "Cancel", "Refresh"}));

    EXPECT_FALSE(enabled(Nav::Insert)); // closed
    query->open();
    EXPECT_TRUE(enabled(Nav::Insert));
    EXPECT_TRUE(enabled(Nav::Delete));
    EXPECT_TRUE(enabled(Nav::Refresh));
    EXPECT_FALSE(enabled(Nav::Post));
    EXPECT_FALSE(enabled(Nav::Cancel));

    navigator->button(Nav::Insert)->click();
    EXPECT_EQ(query->state(), db::Query::State::Insert);
    EXPECT_TRUE(enabled(Nav::Post));
    EXPECT_TRUE(enabled(Nav::Cancel));
    EXPECT_FALSE(enabled(Nav::Refresh));
    navigator->button(Nav::Cancel)->click();
    EXPECT_EQ(query->state(), db::Query::State::Browse);
    EXPECT_EQ(query->recordCount(), 2);

    QTest::keyClicks(memo.get(), "!");
    navigator->button(Nav::Post)->click();
    EXPECT_EQ(scalar("SELECT note FROM t WHERE k = 1"), "!first");

    exec("INSERT INTO t (note) VALUES ('third')");
    navigator->button(Nav::Refresh)->click();
    EXPECT_EQ(query->recordCount(), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DataAwareTest, delete_asks_first_and_deletes_only_on_yes)
{
    query->open();
    navigator->button(Nav::Delete)->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Delete record?");
    EXPECT_EQ(query->recordCount(), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "2");

    answer = ui::Prompter::Answer::Yes;
    navigator->button(Nav::Delete)->click();
    EXPECT_EQ(query->recordCount(), 1);
    EXPECT_EQ(scalar("SELECT string_agg(note, ',') FROM t"), "second");
    EXPECT_EQ(memo->toPlainText(), "second");
}

TEST_F(DataAwareTest, a_failed_post_is_shown_and_the_row_stays_in_editing)
{
    exec("ALTER TABLE t ADD CONSTRAINT short_note CHECK (length(note) < 10)");
    query->open();
    QTest::keyClicks(memo.get(), "much too long");
    navigator->button(Nav::Post)->click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("short_note")) << errors[0].toStdString();
    EXPECT_EQ(query->state(), db::Query::State::Edit);
    EXPECT_EQ(memo->toPlainText(), "much too longfirst");
    EXPECT_EQ(scalar("SELECT note FROM t WHERE k = 1"), "first");
}

// Typing a date puts the row into editing at the first key, as typing into a memo does; while the
// editor shows a text that names no date the row is not posted, and Cancel shows the field again.
TEST_F(DataAwareTest, a_typed_date_is_posted_only_once_it_names_a_date)
{
    query->open();
    query->next(); // day is null
    ASSERT_TRUE(date->isNull());
    QTest::keyClicks(date.get(), "31.02");
    EXPECT_EQ(query->state(), db::Query::State::Edit);
    EXPECT_TRUE(enabled(Nav::Post));

    navigator->button(Nav::Post)->click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "\"31.02\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).");
    EXPECT_THROW(query->first(), std::runtime_error); // a move posts first
    EXPECT_EQ(query->state(), db::Query::State::Edit);
    EXPECT_EQ(query->currentRow(), 1);
    EXPECT_EQ(date->text(), "31.02");
    EXPECT_TRUE(date->showsInvalid());

    navigator->button(Nav::Cancel)->click();
    EXPECT_TRUE(date->isNull());
    EXPECT_FALSE(date->holdsEntry());
    EXPECT_EQ(date->text().trimmed(), "");

    QTest::keyClicks(date.get(), "2.11.2026");
    navigator->button(Nav::Post)->click();
    EXPECT_EQ(scalar("SELECT day FROM t WHERE k = 2"), "2026-11-02");
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
