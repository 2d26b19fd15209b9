// The grid layer over a real query: the models (under QAbstractItemModelTester), the focus shared
// with the query, the filter row, sorting, button columns, the row walk, grouping, the navigator
// and the style sheet's colours on screen.
#include "../db/db_test.h"

#include "platform/db/connection.h"
#include "platform/db/field_list.h"
#include "platform/ui/error_display.h"
#include "platform/ui/filter_header.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_filter_model.h"
#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table_view.h"
#include "platform/ui/group_by_box.h"
#include "platform/ui/grouping_model.h"
#include "platform/ui/query_table_model.h"
#include "platform/ui/record_navigator.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QToolTip>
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
using ui::GridColumn;
using ui::GridTableView;

namespace {

// Collects what QAbstractItemModelTester reports (it reports by warnings in this mode).
std::vector<QString> *testerFailures = nullptr;

void collectTesterFailures(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (testerFailures && type != QtDebugMsg && message.contains("FAIL"))
        testerFailures->push_back(message);
}

// Twelve rows keyed k01..k12, in key order: a date, an amount, a flag, a name.
class GridTest : public db::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("CREATE TABLE t (k text PRIMARY KEY, d date, amount double precision, flag boolean, name text)");
        exec("INSERT INTO t VALUES"
             " ('k01', '2026-03-01', 9,    true,  'Agro & Co SRL'),"
             " ('k02', '2025-12-31', 100,  false, 'Lemn Carpati'),"
             " ('k03', '2026-01-15', 10,   true,  'AGROMEC SA'),"
             " ('k04', NULL,         -5,   NULL,  'Popescu Ion'),"
             " ('k05', '2026-03-01', 2.5,  false, 'Ferma Nord'),"
             " ('k06', '2024-07-04', 1000, true,  'agroind'),"
             " ('k07', '2026-02-10', 0,    false, 'Metal Ilfov'),"
             " ('k08', '2026-03-01', 33,   true,  'Lactate'),"
             " ('k09', '2025-05-05', 7,    false, 'Cereale'),"
             " ('k10', '2026-01-15', 70,   true,  'Apicola'),"
             " ('k11', '2026-02-10', 11,   false, 'Zemedelie'),"
             " ('k12', '2023-01-01', 12,   true,  'Holz')");
        connection = std::make_unique<db::Connection>(settings());
        query = std::make_unique<db::Query>(*connection, "dsT", "select * from t order by k",
                                            db::parseFieldList("k: long text; d: date; amount: float; flag: Boolean;"
                                                               "name: long text"));
        query->setKeyFields({"k"});
        grid = std::make_unique<GridTableView>();
        buttons = grid->addColumn("buttons", {}, "Actiuni", 120);
        buttons->setButtons({{"Unu", "Primul buton", true}, {"Doi", {}, false}});
        buttons->setButtonsAlignedLeft(true);
        k = grid->addColumn("k", "k");
        d = grid->addColumn("d", "d", "Data");
        amount = grid->addColumn("amount", "amount");
        flag = grid->addColumn("flag", "flag");
        name = grid->addColumn("name", "name", {}, 150);
        grid->setFilterRowShown(true);
        grid->setIndicatorShown(true);
        grid->setNavigatorShown(true);
        grid->resize(800, 400);
        grid->setQuery(query.get());
        ui::ErrorDisplay::setSink([this](const QString &, const QString &text) { errors.push_back(text); });
    }

    void TearDown() override
    {
        ui::ErrorDisplay::setSink({});
        grid.reset();
        query.reset();
        connection.reset();
        DbTest::TearDown();
    }

    // Keys in the order the grid shows its data rows.
    std::vector<std::string> shownKeys() const
    {
        std::vector<std::string> keys;
        QAbstractItemModel *model = grid->table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (!model->index(r, 0).data(ui::GroupRowRole).toBool())
                keys.push_back(model->index(r, k->index()).data().toString().toStdString());
        return keys;
    }

    std::string currentKey() const { return query->asString("k"); }

    // The key in the row the table focuses.
    std::string focusedKey() const
    {
        const QModelIndex current = grid->table()->currentIndex();
        return current.isValid() ? current.siblingAtColumn(k->index()).data().toString().toStdString() : "";
    }

    int viewRowOf(const std::string &key) const
    {
        QAbstractItemModel *model = grid->table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, k->index()).data().toString().toStdString() == key)
                return r;
        return -1;
    }

    // Every record in the walk's order, from its first row.
    std::vector<std::string> walk()
    {
        std::vector<std::string> keys;
        grid->goToFirstRow();
        for (int step = 0; step < grid->filteredRecordCount(); ++step) {
            keys.push_back(currentKey());
            EXPECT_EQ(focusedKey(), currentKey());
            grid->goToNextRow();
        }
        return keys;
    }

    void clickHeader(GridColumn *column)
    {
        QHeaderView *header = grid->table()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column->index()) + header->sectionSize(column->index()) / 2, 6);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<GridTableView> grid;
    GridColumn *buttons, *k, *d, *amount, *flag, *name;
    std::vector<QString> errors;
};

TEST_F(GridTest, models_keep_their_contracts_through_every_change_of_the_query_and_the_grid)
{
    std::vector<QString> failures;
    testerFailures = &failures;
    const QtMessageHandler previous = qInstallMessageHandler(collectTesterFailures);
    {
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        QAbstractItemModelTester source(grid->queryModel(), Mode::Warning);
        QAbstractItemModelTester filtered(grid->filterModel(), Mode::Warning);
        QAbstractItemModelTester grouped(grid->groupingModel(), Mode::Warning);
        query->open();
        query->moveTo(4);
        grid->setFilterText(name, "a");
        grid->sortBy(amount, Qt::DescendingOrder);
        grid->groupBy(d);
        grid->setGroupExpanded(0, false);
        exec("UPDATE t SET amount = amount + 1 WHERE k = 'k03'");
        query->refresh();
        query->edit();
        query->setDouble("amount", 55); // a change of one row's value, without a post
        query->cancel();
        grid->groupBy(nullptr);
        grid->setFilterText(name, "");
        query->close();
        query->open();
    }
    qInstallMessageHandler(previous);
    testerFailures = nullptr;
    EXPECT_TRUE(failures.empty()) << failures.front().toStdString();
}

TEST_F(GridTest, the_focused_row_and_the_current_row_follow_each_other_and_a_refresh_keeps_the_record)
{
    query->open();
    EXPECT_EQ(focusedKey(), "k01");

    grid->table()->setCurrentIndex(grid->table()->model()->index(viewRowOf("k05"), name->index()));
    EXPECT_EQ(currentKey(), "k05");

    query->moveTo(7);
    EXPECT_EQ(focusedKey(), "k08");
    EXPECT_EQ(grid->navigator()->infoText(), "Record 8 of 12");

    // A record inserted before the focused one: the refresh stays on k08, now the ninth row.
    exec("INSERT INTO t (k, name) VALUES ('k00', 'Nou')");
    query->refresh();
    EXPECT_EQ(currentKey(), "k08");
    EXPECT_EQ(focusedKey(), "k08");
    EXPECT_EQ(grid->navigator()->infoText(), "Record 9 of 13");

    query->close();
    EXPECT_FALSE(grid->table()->currentIndex().isValid());
    EXPECT_EQ(grid->filteredRecordCount(), 0);
    EXPECT_EQ(grid->navigator()->infoText(), "Record 0 of 0");
}

TEST_F(GridTest, typing_in_the_filter_row_narrows_the_rows_at_each_key_ignoring_case)
{
    query->open();
    query->moveTo(1); // k02, Lemn Carpati: the filter hides it
    QLineEdit *editor = grid->filterEditor(name);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->filterEditor(buttons), nullptr); // a button column has no editor

    QTest::keyClicks(editor, "ag");
    EXPECT_EQ(shownKeys(), (std::vector<std::string>{"k01", "k03", "k06"}));
    // The hidden current row gave way to the first row shown, and the query went with it.
    EXPECT_EQ(currentKey(), "k01");
    EXPECT_EQ(focusedKey(), "k01");

    query->moveTo(5); // k06 "agroind" stays shown as the filter narrows
    QTest::keyClicks(editor, "roi");
    EXPECT_EQ(shownKeys(), (std::vector<std::string>{"k06"}));
    EXPECT_EQ(currentKey(), "k06");

    // Conditions of two columns hold together; a text matching nothing leaves the query where it was.
    grid->setFilterText(name, "a");
    grid->setFilterText(flag, "true");
    EXPECT_EQ(shownKeys(), (std::vector<std::string>{"k01", "k03", "k06", "k08", "k10"}));
    grid->setFilterText(d, "xyz");
    EXPECT_EQ(grid->filteredRecordCount(), 0);
    EXPECT_FALSE(grid->table()->currentIndex().isValid());
    EXPECT_EQ(grid->navigator()->infoText(), "Record 0 of 0");
    editor->clear();
    grid->setFilterText(flag, "");
    grid->setFilterText(d, "");
    EXPECT_EQ(grid->filteredRecordCount(), 12);
}

TEST_F(GridTest, a_refresh_that_hides_the_current_row_behind_the_filter_leaves_the_query_on_it)
{
    query->open();
    grid->setFilterText(name, "agro");
    query->moveTo(2); // k03, AGROMEC SA
    EXPECT_EQ(focusedKey(), "k03");

    exec("UPDATE t SET name = 'Mecanica' WHERE k = 'k03'");
    query->refresh();
    EXPECT_EQ(shownKeys(), (std::vector<std::string>{"k01", "k06"}));
    EXPECT_EQ(currentKey(), "k03");
    EXPECT_FALSE(grid->table()->currentIndex().isValid());
    EXPECT_EQ(grid->focusedRecordIndex(), -1);
    EXPECT_EQ(grid->navigator()->infoText(), "Record 0 of 2");

    // The same after a re-run by close and open; then a click on a shown row moves the query.
    query->close();
    query->open();
    query->moveTo(2);
    EXPECT_EQ(currentKey(), "k03");
    EXPECT_FALSE(grid->table()->currentIndex().isValid());
    grid->table()->setCurrentIndex(grid->table()->model()->index(viewRowOf("k06"), name->index()));
    EXPECT_EQ(currentKey(), "k06");
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridTest, a_click_on_a_caption_sorts_by_the_typed_value_and_a_second_click_reverses)
{
    query->open();
    struct Case {
        GridColumn *column;
        std::vector<std::string> ascending, descending;
    } cases[] = {
        // 9 < 10 < 100: numbers, not texts; the null amount does not exist here, -5 is first.
        {amount,
         {"k04", "k07", "k05", "k09", "k01", "k03", "k11", "k12", "k08", "k10", "k02", "k06"},
         {"k06", "k02", "k10", "k08", "k12", "k11", "k03", "k01", "k09", "k05", "k07", "k04"}},
        // Dates by the calendar (their text dd.MM.yyyy would order them otherwise), null first;
        // equal dates stay in the query's order both ways.
        {d,
         {"k04", "k12", "k06", "k09", "k02", "k03", "k10", "k07", "k11", "k01", "k05", "k08"},
         {"k01", "k05", "k08", "k07", "k11", "k03", "k10", "k02", "k09", "k06", "k12", "k04"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column->name().toStdString());
        clickHeader(c.column);
        EXPECT_EQ(shownKeys(), c.ascending);
        clickHeader(c.column);
        EXPECT_EQ(shownKeys(), c.descending);
    }
    // The button column does not sort; the focus stays on the current record through it all.
    query->moveTo(2);
    const auto before = shownKeys();
    clickHeader(buttons);
    EXPECT_EQ(shownKeys(), before);
    EXPECT_EQ(focusedKey(), "k03");
    grid->sortBy(nullptr);
    EXPECT_EQ(shownKeys().front(), "k01");
    EXPECT_EQ(focusedKey(), "k03");
}

TEST_F(GridTest, a_button_makes_its_row_current_before_the_handler_runs_with_the_button_index)
{
    query->open();
    grid->show();
    std::vector<std::pair<std::string, int>> calls;
    QObject::connect(buttons, &GridColumn::buttonClick,
                     [&](int index) { calls.emplace_back(query->asString("k"), index); });

    QTableView *table = grid->table();
    const QModelIndex cell = table->model()->index(viewRowOf("k06"), buttons->index());
    const QRect rect = table->visualRect(cell);
    // The buttons stand at the cell's left, "Unu" then "Doi".
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 8, rect.center().y()));
    const QFontMetrics metrics(grid->gridFont(false));
    const int second = rect.left() + 1 + metrics.horizontalAdvance("Unu") + 12 + 6;
    const QModelIndex other = table->model()->index(viewRowOf("k09"), buttons->index());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(second, table->visualRect(other).center().y()));
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"k06", 0}, {"k09", 1}}));
    EXPECT_EQ(focusedKey(), "k09");
    // Past the buttons the click only focuses the row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.right() - 2, rect.center().y()));
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(currentKey(), "k06");

    QHelpEvent tip(QEvent::ToolTip, QPoint(rect.left() + 8, rect.center().y()),
                   table->viewport()->mapToGlobal(QPoint(rect.left() + 8, rect.center().y())));
    QApplication::sendEvent(table->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), "Primul buton");
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridTest, the_walk_visits_the_filtered_records_in_the_order_shown_and_stops_on_the_last)
{
    query->open();
    grid->setFilterText(flag, "TRUE");
    grid->sortBy(amount, Qt::DescendingOrder);
    EXPECT_EQ(grid->filteredRecordCount(), 6);
    EXPECT_EQ(walk(), (std::vector<std::string>{"k06", "k10", "k08", "k12", "k03", "k01"}));
    grid->goToNextRow(); // on the last: stays
    EXPECT_EQ(currentKey(), "k01");
    EXPECT_EQ(grid->focusedRecordIndex(), 5);

    // Grouped by date, the walk goes group by group (oldest date first) and passes the group rows.
    grid->groupBy(d);
    EXPECT_EQ(grid->filteredRecordCount(), 6);
    EXPECT_EQ(walk(), (std::vector<std::string>{"k12", "k06", "k10", "k03", "k08", "k01"}));

    // A collapsed group opens when the walk enters it.
    const int group = viewRowOf("k10") - 1;
    grid->setGroupExpanded(group, false);
    EXPECT_EQ(viewRowOf("k10"), -1);
    query->moveTo(5); // k06
    grid->goToNextRow();
    EXPECT_EQ(currentKey(), "k10");
    EXPECT_EQ(focusedKey(), "k10");
}

// The walk is kept as an index between moves: every change of the shown rows must renew it. An
// edit that moves the record under the sort keeps it focused where it now stands.
TEST_F(GridTest, the_walk_follows_edits_removals_and_refreshes_that_reorder_the_rows)
{
    query->setUpdateTable("t");
    query->open();
    grid->sortBy(amount, Qt::AscendingOrder);
    query->moveTo(4); // k05, 2.5
    EXPECT_EQ(grid->focusedRecordIndex(), 2);

    query->edit();
    query->setDouble("amount", 50);
    query->post();
    EXPECT_EQ(currentKey(), "k05");
    EXPECT_EQ(grid->focusedRecordIndex(), 8);
    EXPECT_EQ(grid->navigator()->infoText(), "Record 9 of 12");
    grid->goToNextRow();
    EXPECT_EQ(currentKey(), "k10");
    grid->goToPriorRow();
    grid->goToPriorRow();
    EXPECT_EQ(currentKey(), "k08");

    query->moveTo(9); // k10
    query->remove();
    EXPECT_EQ(grid->filteredRecordCount(), 11);
    EXPECT_EQ(walk(), (std::vector<std::string>{"k04", "k07", "k09", "k01", "k03", "k11", "k12", "k08", "k05", "k02", "k06"}));

    exec("INSERT INTO t (k, amount, flag) VALUES ('k00', 8, true)");
    query->refresh();
    grid->setFilterText(flag, "TRUE");
    EXPECT_EQ(walk(), (std::vector<std::string>{"k00", "k01", "k03", "k12", "k08", "k06"}));
    grid->goToLastRow();
    EXPECT_EQ(grid->focusedRecordIndex(), 5);
    grid->goToPriorRow();
    EXPECT_EQ(currentKey(), "k08");
    EXPECT_EQ(grid->navigator()->infoText(), "Record 5 of 6");
}

TEST_F(GridTest, a_caption_dropped_on_the_group_by_box_groups_and_dropped_back_on_the_header_ungroups)
{
    query->open();
    grid->show();
    auto drop = [](QWidget *target, const char *format, int column) {
        QMimeData mime;
        mime.setData(format, QByteArray::number(column));
        const QPoint at(20, 5);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    EXPECT_FALSE(drop(grid->groupByBox(), ui::FilterHeader::columnMimeType, buttons->index()) &&
                 grid->groupColumn() != nullptr); // not groupable
    EXPECT_EQ(grid->groupColumn(), nullptr);

    EXPECT_TRUE(drop(grid->groupByBox(), ui::FilterHeader::columnMimeType, flag->index()));
    EXPECT_EQ(grid->groupColumn(), flag);
    EXPECT_TRUE(grid->table()->isColumnHidden(flag->index()));
    EXPECT_EQ(grid->groupByBox()->groupedCaption(), "flag");
    QAbstractItemModel *model = grid->table()->model();
    ASSERT_EQ(model->rowCount(), 15); // three groups: null, false, true
    EXPECT_TRUE(model->index(0, 0).data(ui::GroupRowRole).toBool());
    EXPECT_EQ(model->index(2, 0).data().toString(), "flag : False (5)");
    EXPECT_EQ(grid->table()->columnSpan(2, 0), model->columnCount());

    EXPECT_TRUE(drop(grid->header()->viewport(), ui::FilterHeader::groupedMimeType, flag->index()));
    EXPECT_EQ(grid->groupColumn(), nullptr);
    EXPECT_FALSE(grid->table()->isColumnHidden(flag->index()));
    EXPECT_EQ(model->rowCount(), 12);
}

TEST_F(GridTest, enter_moves_to_the_next_cell_and_from_the_last_cell_to_the_next_row)
{
    grid->setGoToNextCellOnEnter(true);
    grid->setGroupByBoxShown(false);
    query->open();
    QTableView *table = grid->table();
    table->setCurrentIndex(table->model()->index(0, amount->index()));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->currentIndex().column(), flag->index());
    QTest::keyClick(table, Qt::Key_Enter);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().column(), buttons->index());
    EXPECT_EQ(currentKey(), "k02");
}

TEST_F(GridTest, the_style_sheet_colours_the_rows_the_selection_the_header_and_the_filter_row)
{
    style::GridStyleSheet sheet;
    sheet.fontFamily = "Liberation Sans";
    sheet.fontPixelHeight = 11;
    sheet.background = {QColor(0xFF, 0xFB, 0xF0), {}, false};
    sheet.content = {QColor(0xD9, 0xEA, 0xF7), Qt::black, false};
    sheet.evenRows = {QColor(0xD9, 0xEA, 0xF7), Qt::black, false};
    sheet.oddRows = {QColor(0xEA, 0xF3, 0xFB), Qt::black, false};
    sheet.filterBox = {QColor(0xFF, 0xFF, 0xE1), Qt::black, false};
    sheet.groupByBox = {QColor(0xFE, 0xD5, 0x47), Qt::black, false};
    sheet.header = {QColor(0x31, 0x6A, 0xC5), Qt::white, true};
    sheet.inactiveSelection = {QColor(0xA4, 0xC4, 0xEB), {}, false};
    sheet.rowIndicator = {QColor(0xA4, 0xC4, 0xEB), {}, false};
    sheet.selection = {QColor(0x31, 0x6A, 0xC5), Qt::white, false};
    grid->setGridStyleSheet(sheet);
    query->open();
    query->moveTo(2);
    grid->show();

    QTableView *table = grid->table();
    auto pixel = [](QWidget *widget, QPoint at) { return widget->grab().toImage().pixelColor(at); };
    auto inRow = [&](int row) {
        const QRect r = table->visualRect(table->model()->index(row, name->index()));
        return QPoint(r.right() - 3, r.top() + 2); // right of the text
    };
    EXPECT_EQ(pixel(table->viewport(), inRow(0)), sheet.evenRows.background);
    EXPECT_EQ(pixel(table->viewport(), inRow(1)), sheet.oddRows.background);
    // The grid does not have the focus: the inactive selection.
    EXPECT_EQ(pixel(table->viewport(), inRow(2)), sheet.inactiveSelection.background);
    // Below the last row, the background.
    EXPECT_EQ(pixel(table->viewport(), QPoint(5, table->viewport()->height() - 3)), sheet.background.background);
    QHeaderView *header = table->horizontalHeader();
    EXPECT_EQ(pixel(header->viewport(), QPoint(header->sectionViewportPosition(name->index()) + header->sectionSize(name->index()) - 4, 3)),
              sheet.header.background);
    // The filter row of the button column has no editor: its strip shows the filter colour.
    EXPECT_EQ(pixel(header->viewport(), QPoint(5, header->height() - 5)), sheet.filterBox.background);
    EXPECT_EQ(grid->filterEditor(name)->palette().color(QPalette::Base), sheet.filterBox.background);
    EXPECT_EQ(pixel(grid->groupByBox(), QPoint(3, 3)), sheet.groupByBox.background);
    EXPECT_EQ(pixel(table->verticalHeader()->viewport(), QPoint(1, inRow(0).y())), sheet.rowIndicator.background);
    EXPECT_EQ(grid->gridFont(false).pixelSize(), 11);
    EXPECT_EQ(grid->gridFont(false).family(), "Liberation Sans");
}

TEST_F(GridTest, a_query_destroyed_before_the_grid_leaves_it_empty)
{
    query->open();
    query.reset();
    EXPECT_EQ(grid->query(), nullptr);
    EXPECT_EQ(grid->table()->model()->rowCount(), 0);
    grid->goToFirstRow();
    grid->goToNextRow();
    EXPECT_EQ(grid->filteredRecordCount(), 0);
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
