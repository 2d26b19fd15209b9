// The workbench against a company of the test's own: the search and its lists, the grids over
// them, the log and the form's layout.
#include "workbench_fixture.h"

#include "platform/ui/record_navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <iostream>
#include <set>
#include "tests/support/date_gestures.h"
#include "tests/support/offscreen_main.h"

using namespace workbench_test;
using tarvokin::testsupport::DateGesture;
using tarvokin::testsupport::enterDateField;
using tarvokin::testsupport::typeIntoFocus;
using tarvokin::ui::GridColumn;

namespace {

// The text that requireDocuments throws when the document list is closed or has no records; the
// refusal test near the end compares against it.
const std::string refusal = "Nu aveti inregistrari. Apasati butonul \"Cauta\"";

// The search filter is probed with six documents of the test's own beside the demo's.
// Autofacturare rows list with any number. Contracte rows list only with an upper-case "DA"
// prefix. The kind is compared with its case. The date range bounds data_doc.
TEST_F(WorkbenchFixture, the_search_lists_only_self_billed_facturi_of_the_range)
{
    // Of these six, only 'x 7/b' and 'DAX1' must be listed. Each of the others differs from a
    // listed one in the case of the number, the case of the kind, the document type, or a date
    // outside the range.
    inCompany("INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda) VALUES"
              " (current_date - 1, 'FactFI', 'x 7/b', 'Autofacturare', 'Agro & Co SRL', 'RON'),"
              " (current_date - 1, 'FactFI', 'DAX1', 'Contracte', 'Agro & Co SRL', 'RON'),"
              " (current_date - 1, 'FactFI', 'dA01', 'Contracte', 'Agro & Co SRL', 'RON'),"
              " (current_date - 1, 'FactFI', 'DA02', 'contracte', 'Agro & Co SRL', 'RON'),"
              " (current_date - 1, 'FactFIX', 'AF1', 'Autofacturare', 'Agro & Co SRL', 'RON'),"
              " (current_date - 200, 'FactFI', 'AF_OLD', 'Autofacturare', 'Agro & Co SRL', 'RON')");
    // searchAll spans 100 days back to today, so current_date - 1 falls inside and current_date -
    // 200 falls outside.
    searchAll();
    const auto numbers = column(form->dsDoc, "nr_doc");
    // A set makes each check below a count of 0 or 1, independent of the order in which the search
    // listed the rows.
    const std::set<std::string> listed(numbers.begin(), numbers.end());
    // Each case pairs a document number with whether the search must list it; demo numbers and
    // this test's numbers share the table.
    struct Case {
        std::string nrDoc;
        bool listed;
    } cases[] = {
        {"AF001001", true},  {"DA00003", true},  {"AF009999", true}, // Autofacturare, Contracte "DA..", no partner row
        {"x 7/b", true},                                             // Autofacturare whatever the number
        {"DAX1", true},      {"dA01", false},    {"da00078", false}, {"Da00079", false}, {"CT00077", false},
        {"DA02", false},     {"AF00081", false},                     // the kind compared exactly
        {"NF00080", false},  {"CL000101", false}, {"DA90001", false}, {"AF1", false}, // other kinds and types
        {"AF_OLD", false},                                           // out of the range
    };
    // The number is streamed so that a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(listed.count(c.nrDoc) == 1, c.listed) << c.nrDoc;
    // The count is the demo's 61 rows in range plus 'x 7/b' and 'DAX1'; a change to the demo data
    // or to the search filter moves it.
    EXPECT_EQ(form->dsDoc.recordCount(), 63); // the demo's 61 and two of ours
    // Every listed row must have tip_doc exactly FactFI, so 'AF1' of type FactFIX cannot pass
    // through a loose match.
    for (const auto &kind : column(form->dsDoc, "tip_doc"))
        EXPECT_EQ(kind, "FactFI");
    // With no filter typed, the grid counts as many rows as the query holds.
    EXPECT_EQ(docs()->filteredRecordCount(), 63);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty()); // the search writes nothing to the log
}

// The row order is checked in two ways: for four documents on one day, and pairwise across the
// whole searched list.
TEST_F(WorkbenchFixture, days_come_newest_first_and_numbers_of_a_day_descending_as_text)
{
    inCompany("INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda) VALUES"
              " (current_date - 2, 'FactFI', 'AF10', 'Autofacturare', 'Lactate', 'RON'),"
              " (current_date - 2, 'FactFI', 'AF9', 'Autofacturare', 'Lactate', 'RON'),"
              " (current_date - 2, 'FactFI', 'DA5', 'Contracte', 'Lactate', 'RON'),"
              " (current_date - 2, 'FactFI', 'AF100', 'Autofacturare', 'Lactate', 'RON')");
    const QDate day = QDate::currentDate().addDays(-2);
    // With the start equal to the end, the search covers that single day with both bounds
    // included; the expected list holds only these four.
    search(day, day);
    // Numbers compare character by character. 'D' > 'A' puts DA5 first. '9' > '1' puts AF9 before
    // AF100. AF100 is longer than its prefix AF10, so it comes before AF10.
    EXPECT_EQ(column(form->dsDoc, "nr_doc"), (std::vector<std::string>{"DA5", "AF9", "AF100", "AF10"}));

    // The ordering is now checked over every row of the full range.
    searchAll();
    const auto dates = column(form->dsDoc, "data_doc");
    const auto numbers = column(form->dsDoc, "nr_doc");
    for (size_t r = 1; r < dates.size(); ++r) {
        // ASSERT ends the test at the first out-of-order pair, so the number check below only runs
        // on rows already in date order.
        ASSERT_GE(dates[r - 1], dates[r]) << r; // ISO dates order as text
        if (dates[r - 1] == dates[r]) {
            // Numbers are compared only between rows of the same day; across days their order is
            // free.
            EXPECT_GT(numbers[r - 1], numbers[r]) << dates[r];
        }
    }
    // The grid shows the list's order until the operator sorts.
    EXPECT_EQ(shown(docs(), form->cxGrid1DBTableView1nr_doc), numbers);
}

// Documents lacking an upload row or a partner row are still listed; their upload and partner
// columns come back null rather than empty.
TEST_F(WorkbenchFixture, documents_without_an_upload_or_a_partner_row_show_empty_columns)
{
    // AF001001 gets an upload row copied from its own doc keys, so only that document gains upload
    // values. err_incarcare is not given and must come back null.
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, data_incarcare, index_incarcare, stare, data_stare)"
              " SELECT data_doc, tip_doc, nr_doc, '202604011230', '4001', 'nok', '2026-04-01 12:40'"
              " FROM doc WHERE nr_doc = 'AF001001'");
    searchAll();
    // The number is looked up among the query's own rows, not the grid's.
    auto rowOfDoc = [&](const std::string &nrDoc) {
        const auto numbers = column(form->dsDoc, "nr_doc");
        return static_cast<int>(std::find(numbers.begin(), numbers.end(), nrDoc) - numbers.begin());
    };
    // One field of a document's row is read by field name, with the row found through rowOfDoc.
    auto value = [&](const std::string &nrDoc, const char *field) {
        return form->dsDoc.valueAt(rowOfDoc(nrDoc), form->dsDoc.fieldIndex(field));
    };
    // AF001002 has no upload row, so all five upload columns are null, not empty text.
    for (const char *field : {"data_incarcare", "index_incarcare", "err_incarcare", "stare", "data_stare"})
        EXPECT_TRUE(value("AF001002", field).isNull()) << field;
    EXPECT_EQ(value("AF001001", "index_incarcare").toString(), "4001");
    EXPECT_EQ(value("AF001001", "stare").toString(), "nok");
    EXPECT_TRUE(value("AF001001", "err_incarcare").isNull());

    // AF009999 has no partner row, so every partner-derived column is null.
    for (const char *field : {"cod_cci_num", "adr_cod_iso_tara", "da_nu_persoana_juridica", "da_nu_bugetar", "data_e_fact"})
        EXPECT_TRUE(value("AF009999", field).isNull()) << field;
    EXPECT_EQ(value("AF009999", "partener").toString(), "Furnizor Fara Fisa SRL"); // doc's own column

    // A partner's fiscal code keeps its digits only.
    const auto partners = column(form->dsDoc, "partener");
    // The first row listed for this partner is used.
    const auto agro = std::find(partners.begin(), partners.end(), "Agro & Co SRL");
    // The test stops here if the partner is not listed, since the row index below would then be
    // meaningless.
    ASSERT_NE(agro, partners.end());
    const int row = static_cast<int>(agro - partners.begin());
    // The partner's stored code reduced to its digits gives "23456783".
    EXPECT_EQ(form->dsDoc.valueAt(row, form->dsDoc.fieldIndex("cod_cci_num")).toString(), "23456783");
    EXPECT_EQ(form->dsDoc.valueAt(row, form->dsDoc.fieldIndex("da_nu_persoana_juridica")).toBool(), true);
}

// After the base setup, three ANAF messages are added to two demo documents, so tests can watch
// the message grid follow the current document.
class WithMessages : public WorkbenchFixture {
protected:
    void SetUp() override
    {
        // The base setup must run first: it creates the company database that the inserts below
        // write to.
        WorkbenchFixture::SetUp();
        // Two messages of AF001001, one of DA00003.
        inCompany("INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, index_incarcare, mesaj_tip, mesaj_data, mesaj_detalii)"
                  " SELECT data_doc, tip_doc, nr_doc, m.id, m.idx, m.tip, '202604011200', 'Factura ' || nr_doc"
                  " FROM doc, (VALUES ('30001', '5001', 'ERORI FACTURA'), ('30002', '5010', 'FACTURA TRIMISA')) AS m(id, idx, tip)"
                  " WHERE nr_doc = 'AF001001'");
        // This message is given no mesaj_detalii, so that column stays null for it.
        inCompany("INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, index_incarcare, mesaj_tip, mesaj_data)"
                  " SELECT data_doc, tip_doc, nr_doc, '30003', '6001', 'FACTURA TRIMISA', '202604021200'"
                  " FROM doc WHERE nr_doc = 'DA00003'");
    }
    // Returns the message grid's index_incarcare texts in the order shown, with group rows skipped
    // by shown.
    std::vector<std::string> messageIndexes() const
    {
        return shown(messages(), form->cxGrid3DBTableView1index_incarcare);
    }
};

// Each focus change reloads the message list: two messages for AF001001, one for DA00003, none for
// AF001002.
TEST_F(WithMessages, the_message_list_follows_the_focused_document)
{
    searchAll();
    focus("AF001001");
    EXPECT_EQ(messageIndexes(), (std::vector<std::string>{"5010", "5001"})); // index descending
    // Message 30002 (index 5010) comes before 30001 although it was inserted second; the query
    // rows are in the same order as the grid.
    EXPECT_EQ(column(form->dsAnafEFactMsg, "id_mesaj"), (std::vector<std::string>{"30002", "30001"}));
    focus("DA00003");
    EXPECT_EQ(messageIndexes(), (std::vector<std::string>{"6001"}));
    focus("AF001002");
    EXPECT_TRUE(messageIndexes().empty());
    // With no messages the navigator reads zero of zero, not the previous document's count.
    EXPECT_EQ(messages()->navigator()->infoText(), "Record 0 of 0");
    // The keyboard moves the focus the same way.
    focus("AF001001");
    // Down moves one grid row. The current document must become the number shown in the next grid
    // row, read from the grid, so the check holds whatever order the grid shows.
    QTest::keyClick(docs()->table(), Qt::Key_Down);
    EXPECT_EQ(currentDoc(), shown(docs(), form->cxGrid1DBTableView1nr_doc)[static_cast<size_t>(rowOf("AF001001") + 1)]);
}

// The grids are built when the form is first shown: lists searched before then show in them as
// they stand, on the same current document.
TEST_F(WithMessages, grids_built_on_first_show_take_the_lists_as_they_stand)
{
    // This second form on the same data module is never shown and never calls ensureGridsBuilt, so
    // both grid pointers start null.
    TfMorlidex_Fact lazy(*dm);
    EXPECT_EQ(lazy.cxGrid1DBTableView1, nullptr);
    EXPECT_EQ(lazy.cxGrid3DBTableView1, nullptr);
    // Only the start is set; the end keeps the default of today, set when the form is created.
    lazy.cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
    lazy.ButtonCauta->click();
    // locate moves dsDoc's current row to AF001001 before any grid exists; the grid built later
    // must keep that row.
    ASSERT_TRUE(lazy.dsDoc.locate({{"nr_doc", tarvokin::db::Value(std::string("AF001001"))}}));
    const int current = lazy.dsDoc.currentRow();

    // Showing the form builds both grids, which must bind to the form's existing queries rather
    // than their own.
    lazy.show();
    ASSERT_NE(lazy.cxGrid1DBTableView1, nullptr);
    ASSERT_NE(lazy.cxGrid3DBTableView1, nullptr);
    EXPECT_TRUE(lazy.cxGrid1DBTableView1->isVisible());
    EXPECT_TRUE(lazy.cxGrid3DBTableView1->isVisible());
    EXPECT_EQ(lazy.cxGrid1DBTableView1->query(), &lazy.dsDoc);
    EXPECT_EQ(lazy.cxGrid3DBTableView1->query(), &lazy.dsAnafEFactMsg);
    // The grid over the already open list counts every row, since no filter has been typed.
    EXPECT_EQ(lazy.cxGrid1DBTableView1->filteredRecordCount(), lazy.dsDoc.recordCount());
    EXPECT_EQ(lazy.dsDoc.currentRow(), current);
    // The message grid shows AF001001's two messages, so the message list followed the locate
    // before any grid existed.
    EXPECT_EQ(shown(lazy.cxGrid3DBTableView1, lazy.cxGrid3DBTableView1index_incarcare),
              (std::vector<std::string>{"5010", "5001"}));
    // The pointer is kept so that a second show can be checked for rebuilding the grid.
    tarvokin::ui::GridTableView *built = lazy.cxGrid1DBTableView1;
    lazy.hide();
    lazy.show();
    EXPECT_EQ(lazy.cxGrid1DBTableView1, built); // built once
}

// A start after the end searches nothing: both lists stay open but empty, and both grids have zero
// rows.
TEST_F(WithMessages, a_start_after_the_end_empties_both_lists)
{
    searchAll();
    focus("AF001001");
    // The message list must first hold AF001001's two messages, so a zero after the search shows
    // that it was emptied.
    ASSERT_EQ(form->dsAnafEFactMsg.recordCount(), 2);
    // The start is today and the end is yesterday.
    search(QDate::currentDate(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(form->dsDoc.recordCount(), 0);
    EXPECT_EQ(form->dsAnafEFactMsg.recordCount(), 0);
    // The list is open with no rows, which requireDocuments still refuses.
    EXPECT_TRUE(form->dsDoc.isOpen());
    EXPECT_EQ(docs()->table()->model()->rowCount(), 0);
    EXPECT_EQ(messages()->table()->model()->rowCount(), 0);
    EXPECT_EQ(docs()->navigator()->infoText(), "Record 0 of 0");
}

// Typing in the partner column's filter editor narrows the grid at each key, ignoring case. If the
// current document is filtered out, the current row moves to the first row shown.
TEST_F(WithMessages, the_filter_row_narrows_at_each_key_ignoring_case_and_the_messages_follow)
{
    searchAll();
    focus("DA00003"); // not Agro's: it gives way to the first row shown
    // Agro rows are counted in the query; more than one is required so that the filter keeps
    // several rows.
    const auto partners = column(form->dsDoc, "partener");
    const long agro = std::count(partners.begin(), partners.end(), "Agro & Co SRL");
    ASSERT_GT(agro, 1);

    QLineEdit *editor = docs()->filterEditor(form->cxGrid1DBTableView1partener);
    ASSERT_NE(editor, nullptr);
    // The lower-case text against "Agro & Co SRL" checks the case-insensitive match; keyClicks
    // sends one key event per character.
    QTest::keyClicks(editor, "agro & co"); // no Enter: each key narrows at once
    const auto shownPartners = shown(docs(), form->cxGrid1DBTableView1partener);
    // The shown count must equal the Agro count, so no other partner's text may contain the typed
    // text.
    ASSERT_EQ(static_cast<long>(shownPartners.size()), agro);
    for (const auto &partner : shownPartners)
        EXPECT_EQ(partner, "Agro & Co SRL");
    EXPECT_EQ(docs()->filteredRecordCount(), agro);
    // dsDoc's current row has moved off DA00003 onto an Agro row.
    EXPECT_EQ(form->dsDoc.asString("partener"), "Agro & Co SRL");
    EXPECT_EQ(currentDoc(), shown(docs(), form->cxGrid1DBTableView1nr_doc).front());
    // The message list holds the messages of the document now current.
    for (const auto &nrDoc : column(form->dsAnafEFactMsg, "nr_doc"))
        EXPECT_EQ(nrDoc, currentDoc());

    // The upload column has nothing to filter.
    EXPECT_EQ(docs()->filterEditor(form->cxGrid1DBTableView1Btn1), nullptr);
}

// A second press of Cauta reruns both queries and picks up rows inserted since. It puts the
// current row back on DA00003 wherever that document now sits.
TEST_F(WithMessages, cauta_again_rereads_both_lists_and_keeps_the_focused_document)
{
    searchAll();
    focus("DA00003");
    // This row is the reference for proving that the document moved down by exactly one.
    const int before = rowOf("DA00003");
    // AF777777 is dated today, so in the newest-first list it comes before DA00003 and pushes it
    // one row down.
    inCompany("INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda)"
              " VALUES (current_date, 'FactFI', 'AF777777', 'Autofacturare', 'Lactate', 'RON')");
    // DA00003 gains an upload row, read back as stare 'ok' after the search.
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare)"
              " SELECT data_doc, tip_doc, nr_doc, '6001', 'ok' FROM doc WHERE nr_doc = 'DA00003'");
    // A second message with index 6002 must appear before 6001, since messages are ordered by
    // index descending.
    inCompany("INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, index_incarcare)"
              " SELECT data_doc, tip_doc, nr_doc, '30009', '6002' FROM doc WHERE nr_doc = 'DA00003'");
    // The button is clicked without touching the dates, so the range set by searchAll is searched
    // again.
    form->ButtonCauta->click();
    EXPECT_EQ(currentDoc(), "DA00003");
    EXPECT_EQ(rowOf("DA00003"), before + 1); // the new document came first
    // The table's own current index moved with the row, not only dsDoc's current record.
    EXPECT_EQ(docs()->table()->currentIndex().row(), before + 1);
    EXPECT_EQ(form->dsDoc.asString("stare"), "ok");
    EXPECT_EQ(messageIndexes(), (std::vector<std::string>{"6002", "6001"}));
    EXPECT_TRUE(errors.empty());
}

// Clicking a button inside a grid cell makes that row current before buttonClick reaches the
// connected handlers. Each lambda records what is current at that moment, with the button index.
TEST_F(WithMessages, a_row_button_makes_its_row_current_before_its_handler_runs)
{
    searchAll();
    // A shown, sized window gives real cell rectangles from visualRect for the mouse clicks below.
    form->resize(1284, 728);
    form->show();
    std::vector<std::pair<std::string, int>> presses;
    QObject::connect(form->cxGrid1DBTableView1Btn1, &GridColumn::buttonClick,
                     [&](int index) { presses.emplace_back(currentDoc(), index); });
    QObject::connect(form->cxGrid3DBTableView1BtnXmlPdf, &GridColumn::buttonClick,
                     [&](int index) { presses.emplace_back(form->dsAnafEFactMsg.asString("id_mesaj"), index); });
    // Clicks x pixels right of the cell's left edge, at its vertical centre, in viewport
    // coordinates as visualRect gives them.
    auto click = [](tarvokin::ui::GridTableView *grid, GridColumn *column, int row, int x) {
        QTableView *table = grid->table();
        const QRect cell = table->visualRect(table->model()->index(row, column->index()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + x, cell.center().y()));
    };
    // 40 pixels into the upload cell lands on its single button, reported as index 0.
    click(docs(), form->cxGrid1DBTableView1Btn1, rowOf("AF001004"), 40); // "Trimite eFact" fills the cell
    EXPECT_EQ(currentDoc(), "AF001004");

    focus("AF001001");
    // "Vezi XML" then "Vezi PDF" of the second message: the buttons stand at the cell's left.
    const int pdf = QFontMetrics(docs()->gridFont(false)).horizontalAdvance("Vezi XML") + 12 + 8;
    // Row 1 of the message grid is message 30001 (index 5001). An x past the width of the first
    // button's text lands on the second button, reported as index 1.
    click(messages(), form->cxGrid3DBTableView1BtnXmlPdf, 1, pdf);
    // 8 pixels from the left of row 0 (message 30002) lands on the first button, reported as index
    // 0.
    click(messages(), form->cxGrid3DBTableView1BtnXmlPdf, 0, 8);
    // Each pair shows the document or message current when the handler ran, so the row changed
    // before the signal arrived.
    EXPECT_EQ(presses, (std::vector<std::pair<std::string, int>>{{"AF001004", 0}, {"30001", 1}, {"30002", 0}}));
    // The handlers ran: without an ANAF client in this fixture the upload and "Vezi XML" stop, and
    // "Vezi PDF" refuses the message of type "ERORI FACTURA".
    EXPECT_EQ(errors, (std::vector<QString>{
                          "TfMorlidex_Fact: the ANAF client is not set.",
                          "Puteti sa vizualizati in format PDF doar pentru mesajele de tip \"FACTURA PRIMITA\".",
                          "TfMorlidex_Fact: the ANAF client is not set."}));
}

// The type column is filtered to "CONTR" and the number column sorted by a header click. A walk
// with goToFirstRow and goToNextRow must then visit the shown rows in sorted order, not in query
// order.
TEST_F(WorkbenchFixture, the_row_walk_follows_the_filter_and_the_operators_sorting)
{
    searchAll();
    // The filter ignores case, so "CONTR" keeps the Contracte rows, which in this list are the
    // DA-numbered ones.
    QTest::keyClicks(docs()->filterEditor(form->cxGrid1DBTableView1tip_doc_fel), "CONTR");
    QHeaderView *header = docs()->table()->horizontalHeader();
    const int section = form->cxGrid1DBTableView1nr_doc->index();
    // The header is clicked 10 pixels into the number section and 6 pixels down, inside the
    // header; one click sorts ascending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(section) + 10, 6));

    // The expected walk is the query's DA numbers, sorted ascending as std::string compares them.
    std::vector<std::string> expected;
    for (const auto &nrDoc : column(form->dsDoc, "nr_doc"))
        if (nrDoc.rfind("DA", 0) == 0)
            expected.push_back(nrDoc);
    std::sort(expected.begin(), expected.end());
    // The navigator text checked at the end depends on there being exactly 20 such rows.
    ASSERT_EQ(expected.size(), 20u);

    tarvokin::ui::GridTableView *view = form->cxGrid1DBTableView1;
    view->goToFirstRow();
    // The count is taken before walking. goToNextRow is also called after the last row, which must
    // leave the current row on the last one.
    const int steps = view->filteredRecordCount();
    std::vector<std::string> walked;
    for (int step = 0; step < steps; ++step) {
        walked.push_back(currentDoc());
        view->goToNextRow();
    }
    EXPECT_EQ(walked, expected);
    // After that extra goToNextRow the navigator still reads the last filtered row.
    EXPECT_EQ(docs()->navigator()->infoText(), "Record 20 of 20");
}

// The dates default to 30 days back through today when the form is created; neither list opens and
// the environment combo stays disabled on prod. A date set before show survives close and a second
// show.
TEST_F(WorkbenchFixture, the_dates_are_set_once_at_creation_and_survive_hiding)
{
    EXPECT_EQ(form->cxDateEditDataIncep->date(), QDate::currentDate().addDays(-30));
    EXPECT_EQ(form->cxDateEditDataSf->date(), QDate::currentDate());
    // Neither list opens until Cauta is pressed.
    EXPECT_FALSE(form->dsDoc.isOpen());
    EXPECT_FALSE(form->dsAnafEFactMsg.isOpen());
    EXPECT_EQ(form->environmentSegment(), "prod");
    EXPECT_FALSE(form->ComboBoxMediu->isEnabled());

    const QDate chosen(2025, 1, 2);
    form->cxDateEditDataIncep->setDate(chosen);
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible());
    // With WA_QuitOnClose off, closing the form does not count toward quitting the application
    // when the last window closes.
    EXPECT_FALSE(form->testAttribute(Qt::WA_QuitOnClose));
    form->show();
    // The second show keeps the chosen date, so showing the form does not reset its fields.
    EXPECT_EQ(form->cxDateEditDataIncep->date(), chosen);
}

// What the operator does before typing a whole date into a date field.
enum class Before { SelectAll, DaySelected, Emptied };

// Puts a date field into one of the states an operator leaves it in before typing: all text
// selected, the day section selected, or emptied.
void prepare(tarvokin::ui::DateEdit *field, Before before)
{
    switch (before) {
    // Ctrl+A selects the whole text, so the typed keys replace it.
    case Before::SelectAll: QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); break;
    case Before::DaySelected: field->setSelectedSection(QDateTimeEdit::DaySection); break; // as after Tab
    case Before::Emptied:
        // Select all followed by Backspace leaves the field empty.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        break;
    }
}

// The date the search ran with, as YYYY-MM-DD.
std::string searched(tarvokin::db::Query &docs, const char *param)
{
    // The bound parameter is read back, so the test sees the date the query ran with, not what the
    // field shows.
    return tarvokin::toIsoDate(docs.param(param).value().toDate());
}

// Documents on both days of the range from 40 to 3 days back, and on the days just outside it.
class DateRangeTest : public WorkbenchFixture {
protected:
    // 40 and 3 days back, matching AF_FIRST and AF_LAST inserted below.
    const QDate from = QDate::currentDate().addDays(-40), to = QDate::currentDate().addDays(-3);

    void SetUp() override
    {
        WorkbenchFixture::SetUp();
        // If the base setup failed fatally the database may not exist, so the inserts are skipped.
        if (HasFatalFailure())
            return;
        // One document is placed on each bound and one on the day just outside each side:
        // current_date - 41 and current_date - 2 must not be listed.
        inCompany("INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda) VALUES"
                  " (current_date - 41, 'FactFI', 'AF_BEFORE', 'Autofacturare', 'Agro & Co SRL', 'RON'),"
                  " (current_date - 40, 'FactFI', 'AF_FIRST', 'Autofacturare', 'Agro & Co SRL', 'RON'),"
                  " (current_date - 3, 'FactFI', 'AF_LAST', 'Autofacturare', 'Agro & Co SRL', 'RON'),"
                  " (current_date - 2, 'FactFI', 'AF_AFTER', 'Autofacturare', 'Agro & Co SRL', 'RON')");
    }

    // The search ran from `from` to `to` and listed both days' documents and none outside.
    void expectRangeSearched()
    {
        // Both parameters must hold the typed dates, so a field that kept its earlier date fails
        // here.
        EXPECT_EQ(searched(form->dsDoc, "pDataIncep"), from.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(searched(form->dsDoc, "pDataSfarsit"), to.toString(Qt::ISODate).toStdString());
        const auto numbers = column(form->dsDoc, "nr_doc");
        const std::set<std::string> listed(numbers.begin(), numbers.end());
        // The counts add: 2 means both bound days are listed, and 0 means neither neighbouring day
        // is.
        EXPECT_EQ(listed.count("AF_FIRST") + listed.count("AF_LAST"), 2u);
        EXPECT_EQ(listed.count("AF_BEFORE") + listed.count("AF_AFTER"), 0u);
    }
};

// The dates typed whole, as operators type them, are the dates searched, both days included.
TEST_F(DateRangeTest, dates_typed_whole_are_the_dates_searched)
{
    // Each case types a whole date in one format after one preparation: dd.MM.yyyy pads day and
    // month, d.M.yyyy does not, and ddMMyyyy has no dots.
    const struct {
        const char *format;
        Before before;
    } cases[] = {
        {"dd.MM.yyyy", Before::SelectAll}, {"d.M.yyyy", Before::SelectAll},   {"ddMMyyyy", Before::SelectAll},
        {"dd.MM.yyyy", Before::DaySelected}, {"d.M.yyyy", Before::DaySelected}, {"ddMMyyyy", Before::DaySelected},
        {"dd.MM.yyyy", Before::Emptied},   {"ddMMyyyy", Before::Emptied},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " before=" + std::to_string(static_cast<int>(c.before)));
        // Each case starts from the same dates, 100 days back and today, so typing that is ignored
        // shows up as a wrong searched date.
        form->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
        form->cxDateEditDataSf->setDate(QDate::currentDate());
        prepare(form->cxDateEditDataIncep, c.before);
        // The keystrokes come from formatting `from` with the case's format; for day 5 and month
        // 3, d.M.yyyy types "5.3." and dd.MM.yyyy types "05.03.", each followed by the year.
        QTest::keyClicks(form->cxDateEditDataIncep, from.toString(QString::fromUtf8(c.format)));
        prepare(form->cxDateEditDataSf, c.before);
        QTest::keyClicks(form->cxDateEditDataSf, to.toString(QString::fromUtf8(c.format)));
        form->ButtonCauta->click();

        // Whatever format was typed, the field shows dd.MM.yyyy after the search.
        EXPECT_EQ(form->cxDateEditDataIncep->text(), from.toString("dd.MM.yyyy"));
        EXPECT_EQ(form->cxDateEditDataSf->text(), to.toString("dd.MM.yyyy"));
        expectRangeSearched();
    }
    // This is checked once after all cases: none of them may raise an error box.
    EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
}

// However the operator enters "Data inceput" and "Data sfarsit" (Tab, Shift+Tab, a click anywhere
// in the text, focused or not, the caret moved), a whole date typed is the date searched.
TEST_F(DateRangeTest, dates_typed_whole_after_any_gesture_are_the_dates_searched)
{
    // The count the search should give for this range is computed in SQL with the same rules:
    // FactFI, and either Autofacturare or Contracte with a DA prefix. AF_FIRST and AF_LAST are
    // included.
    const std::string inRange = scalarInCompany(
        "SELECT count(*)::text AS v FROM doc WHERE data_doc BETWEEN current_date - 40 AND current_date - 3 AND tip_doc = 'FactFI'"
        " AND (tip_doc_fel = 'Autofacturare' OR (tip_doc_fel = 'Contracte' AND nr_doc LIKE 'DA%'))");
    // The gestures need a shown, active window so that focus and clicks land on the fields.
    tarvokin::testsupport::showActive(form.get());
    const char *formats[] = {"dd.MM.yyyy", "ddMMyyyy", "d.M.yyyy"};
    int row = 0;
    for (DateGesture gesture : tarvokin::testsupport::enteringGestures) {
        // Formats rotate with the gestures: the first gets dd.MM.yyyy, the second ddMMyyyy, the
        // third d.M.yyyy, the fourth dd.MM.yyyy again, and so on.
        const char *format = formats[row++ % 3];
        SCOPED_TRACE(std::string(tarvokin::testsupport::gestureName(gesture)) + ", " + format);
        form->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
        form->cxDateEditDataSf->setDate(QDate::currentDate());
        // ASSERT ends the test when enterDateField reports failure, before any keys are typed.
        ASSERT_TRUE(enterDateField(form->cxDateEditDataIncep, gesture));
        typeIntoFocus(from.toString(QString::fromUtf8(format)).toUtf8().constData());
        ASSERT_TRUE(enterDateField(form->cxDateEditDataSf, gesture));
        typeIntoFocus(to.toString(QString::fromUtf8(format)).toUtf8().constData());
        // A mouse click sends press and release events to the button, as an operator's press
        // would, rather than calling click().
        QTest::mouseClick(form->ButtonCauta, Qt::LeftButton);

        // recordCount is turned into text to compare with the SQL count.
        EXPECT_EQ(std::to_string(form->dsDoc.recordCount()), inRange);
        expectRangeSearched();
    }

    // The end typed, then Shift+Tab back to the start: the start's date lands in the start.
    form->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
    // This scenario enters the end field first, by a click on its month, then selects all and
    // types the end.
    ASSERT_TRUE(enterDateField(form->cxDateEditDataSf, DateGesture::ClickMonth));
    QTest::keyClick(form->cxDateEditDataSf, Qt::Key_A, Qt::ControlModifier);
    typeIntoFocus(to.toString("dd.MM.yyyy").toUtf8().constData());
    // Shift+Tab moves focus back; the ASSERT confirms it landed on the start field before the
    // start is typed.
    QTest::keyClick(form->cxDateEditDataSf, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), form->cxDateEditDataIncep);
    typeIntoFocus(from.toString("dd.MM.yyyy").toUtf8().constData());
    QTest::mouseClick(form->ButtonCauta, Qt::LeftButton);
    expectRangeSearched();
    EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
}

// A text edited in part, after any gesture, is refused by "Cauta" with the text it shows, and the
// search does not run; a part typed over on purpose is searched as shown.
TEST_F(WorkbenchFixture, a_date_edited_in_part_is_refused_by_the_search_never_replaced)
{
    // Gestures need the form shown and active.
    tarvokin::testsupport::showActive(form.get());
    // This local QDate named shown hides the fixture's static shown within the test.
    const QDate shown(2026, 11, 13);
    // A first valid search records the start that every refused case must leave in place.
    search(shown, QDate(2026, 12, 13));
    const std::string start = searched(form->dsDoc, "pDataIncep");
    // Each case holds a gesture, the keys typed, the text quoted in the refusal (or nullptr when
    // the search accepts), and the date then searched.
    const struct {
        DateGesture gesture;
        const char *keys;
        const char *refused; // the text quoted, or nullptr when it is searched
        QDate date;
    } cases[] = {
        {DateGesture::ClickAfterEnd, "\b\b", "13.11.20", {}},
        {DateGesture::ClickThenEnd, "\b", "13.11.202", {}},
        {DateGesture::ClickMonth, "4", "4", {}},
        {DateGesture::Tab, "7.11", "7.11", {}},
        {DateGesture::ShiftTab, "04.11.1899", "04.11.1899", {}},
        {DateGesture::DoubleClickYear, "25", "13.11.25", {}},
        {DateGesture::DoubleClickYear, "2025", nullptr, QDate(2025, 11, 13)},
        {DateGesture::DoubleClickMonth, "9", nullptr, QDate(2026, 9, 13)},
        {DateGesture::ClickAfterEnd, "\b\b26", nullptr, shown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(tarvokin::testsupport::gestureName(c.gesture)) + " then " + c.keys);
        // Errors are cleared for each case, so a count of one refers to this case alone.
        errors.clear();
        // Each case resets the field to 13.11.2026, so every gesture edits the same text.
        form->cxDateEditDataIncep->setDate(shown);
        ASSERT_TRUE(enterDateField(form->cxDateEditDataIncep, c.gesture));
        typeIntoFocus(c.keys);
        // The text shown before Cauta; a refusal must leave it unchanged.
        const QString typed = form->cxDateEditDataIncep->text();
        QTest::mouseClick(form->ButtonCauta, Qt::LeftButton);
        // A refusal means one error box quoting the field's text, the field unchanged and marked
        // invalid, and pDataIncep still holding the first search's start.
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "\"" + QString(c.refused) + "\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).");
            EXPECT_EQ(form->cxDateEditDataIncep->text(), typed);
            EXPECT_TRUE(form->cxDateEditDataIncep->showsInvalid());
            EXPECT_EQ(searched(form->dsDoc, "pDataIncep"), start);
        } else {
            // On acceptance the searched start equals the case's date; for example, typing 2025
            // over the year gives 2025-11-13.
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(searched(form->dsDoc, "pDataIncep"), c.date.toString(Qt::ISODate).toStdString());
        }
    }
}

// A field whose text names no date is never searched with the date it showed before: "Cauta"
// refuses, naming the text, and the field keeps the text, shown as not valid.
TEST_F(WorkbenchFixture, a_date_field_holding_a_text_that_names_no_date_refuses_the_search)
{
    // A first search records the parameters and the count that every refused case must leave
    // unchanged.
    searchAll();
    const std::string start = searched(form->dsDoc, "pDataIncep"), end = searched(form->dsDoc, "pDataSfarsit");
    const int listed = form->dsDoc.recordCount();
    // A new document dated today: if a refused case still ran the search, the count would grow by
    // one and fail the check below.
    inCompany("INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda) VALUES"
              " (current_date, 'FactFI', 'AF_NEW', 'Autofacturare', 'Agro & Co SRL', 'RON')");
    // The cases are an impossible day in the start, a two-digit year in the end, and an empty
    // start, each with its expected message.
    const struct {
        tarvokin::ui::DateEdit *field;
        const char *typed;
        QString message;
    } cases[] = {
        {form->cxDateEditDataIncep, "31.02.2026", "\"31.02.2026\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa)."},
        {form->cxDateEditDataSf, "02.11.20", "\"02.11.20\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa)."},
        {form->cxDateEditDataIncep, "", "Scrieti o data: ziua, luna si anul (zz.ll.aaaa)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        form->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
        form->cxDateEditDataSf->setDate(QDate::currentDate());
        // The field is emptied before typing, so it holds exactly the case's text.
        prepare(c.field, Before::Emptied);
        QTest::keyClicks(c.field, c.typed);
        form->ButtonCauta->click();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        // The field keeps the typed text and does not revert to its earlier date.
        EXPECT_EQ(c.field->text(), c.typed);
        EXPECT_TRUE(c.field->showsInvalid());
        EXPECT_EQ(searched(form->dsDoc, "pDataIncep"), start);
        EXPECT_EQ(searched(form->dsDoc, "pDataSfarsit"), end);
        EXPECT_EQ(form->dsDoc.recordCount(), listed); // not run again
    }
}

// log splits its text at "\r\n", "\r" and "\n" into separate lines, logSeparator appends a
// 56-character line, and ButtonClear empties the log.
TEST_F(WorkbenchFixture, the_log_appends_lines_splits_at_line_breaks_and_clears)
{
    // "\r\n" yields a single break: the expected lines have no empty line between the two parts.
    form->log("Validare XML - nrFact=AF1, fisierul XML nu este valid.\r\nErr= lipsa");
    form->logSeparator();
    form->log(" ");
    // A lone "\r" and a lone "\n" each break the line.
    form->log("a\rb\nc");
    EXPECT_EQ(form->Memo1->toPlainText().split('\n'),
              (QStringList{"Validare XML - nrFact=AF1, fisierul XML nu este valid.", "Err= lipsa",
                           "--------------------------------------------------------", " ", "a", "b", "c"}));
    // The separator's length must match the line expected above.
    EXPECT_EQ(TfMorlidex_Fact::separatorLine.size(), 56);
    form->ButtonClear->click();
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
}

// requireDocuments throws the refusal text while dsDoc is closed and while it is open with no
// rows; once the search lists rows it returns normally.
TEST_F(WorkbenchFixture, the_empty_list_refusal_holds_while_the_list_has_no_records)
{
    // Returns the exception's text, or "" when requireDocuments does not throw.
    auto refused = [&]() -> std::string {
        try {
            form->requireDocuments();
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(refused(), refusal); // closed
    // A start after the end opens an empty list.
    search(QDate::currentDate(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(refused(), refusal); // open, empty
    searchAll();
    EXPECT_EQ(refused(), "");
}

TEST_F(WorkbenchFixture, a_larger_window_stretches_the_grids_and_moves_the_lower_controls)
{
    // The form is shown before resizing so that its layout applies to the new size.
    form->show();
    form->resize(1384, 828);
    // The upper grid widens and grows, and the controls below it move down with the window. The
    // labels are compared with their own size, so only their position is checked.
    struct Case {
        QWidget *widget;
        QRect geometry;
    } cases[] = {
        {form->cxGrid1, QRect(0, 88, 1376, 453)},
        {form->Label5, QRect(8, 547, form->Label5->width(), form->Label5->height())},
        {form->cxGrid3, QRect(8, 564, 1368, 106)},
        {form->Label4, QRect(8, 682, form->Label4->width(), form->Label4->height())},
        {form->ButtonClear, QRect(83, 675, 75, 22)},
        {form->Memo1, QRect(8, 701, 1368, 121)},
        {form->ButtonCauta, QRect(224, 57, 75, 25)}, // anchored top-left: stays
    };
    // The object name is streamed so that a failure names the widget.
    for (const auto &c : cases)
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
}

// One accepted and one failed upload row are added. The searched demo list is shown with a focused
// document and a log entry, and the form's image is saved to the test output directory.
TEST_F(WithMessages, screenshot_of_the_searched_demo_list)
{
    // now()::timestamp(0) drops fractions of a second, so data_stare holds whole seconds.
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, data_incarcare, index_incarcare, err_incarcare, stare, data_stare)"
              " SELECT data_doc, tip_doc, nr_doc, '202604011230', '4001', NULL, 'ok', now()::timestamp(0)"
              " FROM doc WHERE nr_doc = 'AF001001'");
    // AF001002's upload has empty data and index texts, an error text, and no stare.
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, data_incarcare, index_incarcare, err_incarcare, stare)"
              " SELECT data_doc, tip_doc, nr_doc, '', '', 'Factura nu a putut fi transmisa', NULL"
              " FROM doc WHERE nr_doc = 'AF001002'");
    form->resize(1284, 728);
    form->show();
    searchAll();
    focus("AF001001");
    // The table gets focus so the current row is drawn as focused in the image.
    docs()->table()->setFocus();
    form->log("Verifficare stare - nrFact=AF001001, stare actualizata. ");
    form->logSeparator();
    // processEvents lets pending layout and paint events run before the form is grabbed.
    QApplication::processEvents();
    const QString path = QStringLiteral(TARVOKIN_TEST_OUTPUT_DIR "/workbench.png");
    // save returns false when the file cannot be written, which fails the test.
    ASSERT_TRUE(form->grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    // argc and argv are handed to runOffscreen, with QApplication as the application type.
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
