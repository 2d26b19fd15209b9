// The reference-fields form over the workbench's document list, against a clone of the demo
// company: the heading, typing into a document without references, closing with a change
// pending, following the workbench's current document, deleting, and the references reaching the
// invoice XML the company database generates.
#include "workbench_fixture.h"

#include "anaf/u_dmProcAnaf.h"
#include "platform/db/stored_proc.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/prompter.h"
#include "workbench/u_fDocEfact.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QToolButton>
#include "tests/support/date_gestures.h"
#include "tests/support/offscreen_main.h"

#include <iostream>

using namespace workbench_test;
using tarvokin::testsupport::DateGesture;
using tarvokin::testsupport::enterDateField;
using tarvokin::testsupport::typeIntoFocus;
using Nav = tarvokin::ui::DbNavigator;

namespace {

class DocEfactTest : public WorkbenchFixture {
protected:
    std::unique_ptr<TfDocEfact> refs;
    std::vector<QString> asked;
    tarvokin::ui::Prompter::Answer answer = tarvokin::ui::Prompter::Answer::No;

    void SetUp() override
    {
        WorkbenchFixture::SetUp();
        if (HasFatalFailure())
            return;
        refs = std::make_unique<TfDocEfact>(*dm);
        refs->ensureEditorsBuilt(); // the tests reach into the editors without showing the form
        form->setDocEfactForm(*refs);
        tarvokin::ui::Prompter::setAnswerer([this](const QString &text) {
            asked.push_back(text);
            return answer;
        });
    }

    void TearDown() override
    {
        tarvokin::ui::Prompter::setAnswerer({});
        refs.reset();
        WorkbenchFixture::TearDown();
    }

    // The workbench's "Alte informatii XML".
    void openReferences() { form->ButtonAlteInformatii->click(); }
    void press(Nav::Button button) { refs->cxDBNavigator1->button(button)->click(); }
    QString heading() const { return refs->LabelPartDoc->text(); }

    // Typed into an editor at its end, as the operator types.
    static void typeInto(QWidget *editor, const QString &text)
    {
        if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, text);
    }

    // The document's doc_efact row as "bt10|bt13|..." of the columns asked, "null" for nulls;
    // "" when it has none.
    std::string stored(const std::string &nrDoc, const std::string &columns)
    {
        return scalarInCompany("select concat_ws('|', " + columns + ") as v from doc_efact where nr_doc = :n", nrDoc);
    }

    static QString dayOf(const tarvokin::db::Query &docs)
    {
        return QLocale::system().toString(
            QDate::fromString(QString::fromStdString(tarvokin::toIsoDate(docs.asDate("data_doc"))), Qt::ISODate),
            QLocale::ShortFormat);
    }
};

TEST_F(DocEfactTest, the_heading_names_the_workbenchs_current_document)
{
    // Before any search: the list is closed, the query finds nothing and only the fixed parts show.
    EXPECT_FALSE(refs->isVisible());
    openReferences();
    EXPECT_TRUE(refs->isVisible());
    EXPECT_FALSE(refs->isModal());
    EXPECT_EQ(refs->windowTitle(), "fDocEfact");
    EXPECT_EQ(heading(), " nr., din , ");
    EXPECT_EQ(refs->dsDocEfact.recordCount(), 0);

    inCompany("UPDATE doc SET partener = NULL WHERE nr_doc = 'AF001002'");
    searchAll();
    const struct {
        const char *nrDoc;
        QString partner;
    } cases[] = {{"AF001001", "Ionescu Maria"}, {"AF001002", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nrDoc);
        focus(c.nrDoc);
        EXPECT_EQ(heading(), "FactFI nr." + QString(c.nrDoc) + ", din " + dayOf(form->dsDoc) + ", " + c.partner);
    }
    EXPECT_TRUE(errors.empty());
}

// The controls are built when the form is first shown, on the document and values of that moment.
TEST_F(DocEfactTest, controls_built_on_first_show_show_the_current_document)
{
    TfDocEfact lazy(*dm);
    EXPECT_EQ(lazy.LabelPartDoc, nullptr);
    EXPECT_EQ(lazy.cxDBMemoRefCumparatorBt10, nullptr);
    searchAll();
    focus("AF001001");
    lazy.dsouMaster->setQuery(&form->dsDoc);
    lazy.dsDocEfact.open();
    focus("DA00003"); // the hidden form follows the list before it has controls

    lazy.show();
    ASSERT_NE(lazy.LabelPartDoc, nullptr);
    EXPECT_TRUE(lazy.cxDBMemoRefCumparatorBt10->isVisible());
    EXPECT_EQ(lazy.windowTitle(), "fDocEfact");
    EXPECT_EQ(lazy.LabelPartDoc->text(), "FactFI nr.DA00003, din " + dayOf(form->dsDoc) + ", " +
                                             QString::fromStdString(form->dsDoc.asString("partener")));
    EXPECT_EQ(lazy.cxDBMemoRefCumparatorBt10->toPlainText(), "REF-DA00003");
    EXPECT_EQ(lazy.cxDBMemoRefContractBt12->toPlainText(), "Contract cadru 12/2026");
    focus("AF001001");
    EXPECT_EQ(lazy.cxDBMemoRefCumparatorBt10->toPlainText(), "");
    lazy.hide();
    lazy.dsouMaster->setQuery(nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DocEfactTest, a_row_inserted_before_any_search_cannot_be_stored)
{
    openReferences();
    press(Nav::Insert);
    typeInto(refs->cxDBMemoRefCumparatorBt10, "REF");
    press(Nav::Post);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("data_doc")) << errors[0].toStdString();
    EXPECT_EQ(refs->dsDocEfact.state(), tarvokin::db::Query::State::Insert);
    press(Nav::Cancel);
    EXPECT_TRUE(refs->close());
}

TEST_F(DocEfactTest, typing_into_a_document_without_references_creates_its_row_with_that_field)
{
    searchAll();
    focus("AF001001");
    openReferences();
    ASSERT_EQ(refs->dsDocEfact.recordCount(), 0);
    for (auto *memo : refs->findChildren<tarvokin::ui::DbMemo *>())
        EXPECT_EQ(memo->toPlainText(), "") << memo->objectName().toStdString();
    EXPECT_TRUE(refs->cxDBDateEditBt26->isNull());

    typeInto(refs->cxDBMemoRefCumparatorBt10, "PO-77");
    EXPECT_EQ(refs->dsDocEfact.state(), tarvokin::db::Query::State::Insert);
    press(Nav::Post);
    EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
    EXPECT_EQ(stored("AF001001", "tip_doc, ref_cumparator_bt10, coalesce(ref_comanda_bt13, 'null'),"
                                 " coalesce(termeni_de_plata_bt20, 'null'), coalesce(ref_fact_ant_bt26::text, 'null')"),
              "FactFI|PO-77|null|null|null");
    EXPECT_EQ(stored("AF001001", "data_doc::text"), tarvokin::toIsoDate(form->dsDoc.asDate("data_doc")));
}

TEST_F(DocEfactTest, closing_is_refused_while_a_change_is_pending)
{
    searchAll();
    focus("DA00003");
    openReferences();
    ASSERT_EQ(refs->cxDBMemoRefCumparatorBt10->toPlainText(), "REF-DA00003");

    const char *settles[] = {"post", "cancel"};
    for (const char *settle : settles) {
        SCOPED_TRACE(settle);
        errors.clear();
        refs->show();
        const QString typed = refs->cxDBMemoRefComandaBt13->toPlainText() + "+";
        typeInto(refs->cxDBMemoRefComandaBt13, "+");
        EXPECT_FALSE(refs->close());
        EXPECT_TRUE(refs->isVisible());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Apasati commit sau cancel.");
        EXPECT_EQ(refs->dsDocEfact.state(), tarvokin::db::Query::State::Edit);
        EXPECT_EQ(refs->cxDBMemoRefComandaBt13->toPlainText(), typed);

        press(std::string(settle) == "post" ? Nav::Post : Nav::Cancel);
        EXPECT_TRUE(refs->close());
        EXPECT_FALSE(refs->isVisible());
    }
    EXPECT_EQ(stored("DA00003", "ref_comanda_bt13"), "CMD 003+"); // posted once, then cancelled
}

TEST_F(DocEfactTest, the_form_follows_the_workbenchs_current_document_also_while_hidden)
{
    searchAll();
    focus("AF001001");
    openReferences();
    EXPECT_EQ(refs->cxDBMemoRefCumparatorBt10->toPlainText(), "");

    focus("DA00003");
    EXPECT_TRUE(heading().startsWith("FactFI nr.DA00003, din "));
    EXPECT_EQ(refs->cxDBMemoRefCumparatorBt10->toPlainText(), "REF-DA00003");
    EXPECT_EQ(refs->cxDBMemoRefContractBt12->toPlainText(), "Contract cadru 12/2026");
    EXPECT_EQ(refs->cxDBMemoCumpEmailContactBt58->toPlainText(), "ana@demo.example");

    refs->close();
    focus("AF001001");
    EXPECT_TRUE(heading().startsWith("FactFI nr.AF001001, din "));
    // Another program stores references meanwhile; showing the form again re-reads them.
    inCompany("INSERT INTO doc_efact (data_doc, tip_doc, nr_doc, cump_tel_contact_bt57)"
              " SELECT data_doc, tip_doc, nr_doc, '0744' FROM doc WHERE nr_doc = 'AF001001'");
    EXPECT_EQ(refs->cxDBMemoCumpTelContact_bt57->toPlainText(), "");
    openReferences();
    EXPECT_EQ(refs->cxDBMemoCumpTelContact_bt57->toPlainText(), "0744");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DocEfactTest, a_pending_change_is_posted_when_the_workbench_moves)
{
    searchAll();
    focus("DA00003");
    openReferences();
    typeInto(refs->cxDBMemoRefProiectBt11, "Proiect X");
    focus("AF001001");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(stored("DA00003", "ref_proiect_bt11"), "Proiect X");
    EXPECT_TRUE(heading().startsWith("FactFI nr.AF001001, din "));
    EXPECT_EQ(refs->cxDBMemoRefProiectBt11->toPlainText(), "");
    EXPECT_TRUE(refs->close());
}

TEST_F(DocEfactTest, a_pending_change_the_database_refuses_keeps_the_form_on_its_document)
{
    searchAll();
    focus("DA00003");
    openReferences();
    // A second row for a document that has one: its key is refused.
    press(Nav::Insert);
    typeInto(refs->cxDBMemoRefComandaBt13, "dublura");
    const QString before = heading();
    focus("AF001001");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("duplicate key") || errors[0].contains("doc_efact_pkey")) << errors[0].toStdString();
    EXPECT_EQ(currentDoc(), "AF001001");
    EXPECT_EQ(heading(), before);
    EXPECT_EQ(refs->dsDocEfact.state(), tarvokin::db::Query::State::Insert);
    EXPECT_EQ(refs->cxDBMemoRefComandaBt13->toPlainText(), "dublura");
    EXPECT_FALSE(refs->close());

    press(Nav::Cancel); // the form catches up with the workbench
    EXPECT_TRUE(heading().startsWith("FactFI nr.AF001001, din "));
    EXPECT_EQ(refs->cxDBMemoRefComandaBt13->toPlainText(), "");
    EXPECT_EQ(stored("DA00003", "ref_comanda_bt13"), "CMD 003");
}

TEST_F(DocEfactTest, delete_asks_first_and_declining_keeps_the_row)
{
    searchAll();
    focus("DA00003");
    openReferences();
    press(Nav::Delete);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(stored("DA00003", "ref_cumparator_bt10"), "REF-DA00003");
    EXPECT_EQ(refs->cxDBMemoRefCumparatorBt10->toPlainText(), "REF-DA00003");

    answer = tarvokin::ui::Prompter::Answer::Yes;
    press(Nav::Delete);
    EXPECT_EQ(stored("DA00003", "ref_cumparator_bt10"), "");
    EXPECT_EQ(refs->cxDBMemoRefCumparatorBt10->toPlainText(), "");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DocEfactTest, posted_references_reach_the_generated_invoice_xml)
{
    searchAll();
    focus("AF001004");
    openReferences();
    typeInto(refs->cxDBMemoRefCumparatorBt10, "BUY-4411");
    typeInto(refs->cxDBMemoRefComandaBt13, "PO 2026/17");
    refs->cxDBDateEditBt26->setDate(QDate(2026, 1, 15));
    press(Nav::Post);
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();

    TdmProcAnaf anaf(*dm);
    tarvokin::db::StoredProc &generator = anaf.o_gen_xml_efactura_furn;
    generator.param("pdatadoc").setDate(form->dsDoc.asDate("data_doc"));
    generator.param("ptipdoc").setString("FactFI");
    generator.param("pnrdoc").setString("AF001004");
    generator.execute();
    const std::string xml = generator.output();
    EXPECT_NE(xml.find("<cbc:BuyerReference>BUY-4411</cbc:BuyerReference>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cbc:ID>PO 2026/17</cbc:ID>"), std::string::npos) << xml;
    EXPECT_EQ(stored("AF001004", "ref_fact_ant_bt26::text"), "2026-01-15");
}

// BT-26 takes a date typed whole, as operators type it, into its empty editor or over its date;
// Post stores it. Emptied again (select all, Delete), it stores null.
TEST_F(DocEfactTest, bt26_stores_the_date_typed_into_it)
{
    searchAll();
    focus("AF001001"); // no references yet
    openReferences();
    tarvokin::ui::DbDateEdit *bt26 = refs->cxDBDateEditBt26;
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {{"02.11.2026", "2026-11-02"}, {"2.11.2026", "2026-11-02"}, {"02112026", "2026-11-02"},
                 {"1/9/2025", "2025-09-01"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(bt26->isNull());
        QTest::keyClicks(bt26, c.typed);
        press(Nav::Post);
        EXPECT_EQ(stored("AF001001", "coalesce(ref_fact_ant_bt26::text, 'null')"), c.stored);

        QTest::keyClick(bt26, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bt26, Qt::Key_Delete);
        press(Nav::Post);
        EXPECT_EQ(stored("AF001001", "coalesce(ref_fact_ant_bt26::text, 'null')"), "null");
    }

    QTest::keyClicks(bt26, "02.11.2026");
    press(Nav::Post);
    QTest::keyClick(bt26, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(bt26, "15.01.2026");
    press(Nav::Post);
    EXPECT_EQ(stored("AF001001", "ref_fact_ant_bt26::text"), "2026-01-15");
    EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
}

// However the operator enters BT-26 (Tab, Shift+Tab, a click anywhere in its text, focused or not,
// the caret moved), a whole date typed over the stored one is what Post stores; a text edited in
// part is refused and nothing is stored; a part typed over on purpose is stored as shown.
TEST_F(DocEfactTest, bt26_stores_the_date_typed_after_any_gesture)
{
    inCompany("UPDATE doc_efact SET ref_fact_ant_bt26 = '2026-09-04' WHERE nr_doc = 'DA00003'");
    searchAll();
    focus("DA00003");
    openReferences();
    tarvokin::testsupport::showActive(refs.get());
    tarvokin::ui::DbDateEdit *bt26 = refs->cxDBDateEditBt26;
    const auto post = [this] { QTest::mouseClick(refs->cxDBNavigator1->button(Nav::Post), Qt::LeftButton); };
    const auto reset = [&] {
        inCompany("UPDATE doc_efact SET ref_fact_ant_bt26 = '2026-09-04' WHERE nr_doc = 'DA00003'");
        press(Nav::Refresh);
        ASSERT_EQ(bt26->text(), "04.09.2026");
    };
    const char *typed[] = {"29.09.2026", "29092026", "7.10.2026"};
    const char *expected[] = {"2026-09-29", "2026-09-29", "2026-10-07"};
    int row = 0;
    for (DateGesture gesture : tarvokin::testsupport::enteringGestures) {
        const int i = row++ % 3;
        SCOPED_TRACE(std::string(tarvokin::testsupport::gestureName(gesture)) + ", " + typed[i]);
        reset();
        ASSERT_TRUE(enterDateField(bt26, gesture));
        typeIntoFocus(typed[i]);
        post();
        EXPECT_EQ(stored("DA00003", "ref_fact_ant_bt26::text"), expected[i]);
    }
    EXPECT_TRUE(errors.empty()) << errors[0].toStdString();

    const struct {
        DateGesture gesture;
        const char *keys;
        const char *refused; // the text quoted, or nullptr when it is stored
        const char *stored;
    } cases[] = {
        {DateGesture::ClickAfterEnd, "\b\b", "04.09.20", "2026-09-04"},
        {DateGesture::ClickMonth, "2", "2", "2026-09-04"},
        {DateGesture::DoubleClickYear, "29", "04.09.29", "2026-09-04"},
        {DateGesture::Tab, "01.01.2100", "01.01.2100", "2026-09-04"},
        {DateGesture::DoubleClickYear, "2025", nullptr, "2025-09-04"},
        {DateGesture::DoubleClickMonth, "10", nullptr, "2026-10-04"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(tarvokin::testsupport::gestureName(c.gesture)) + " then " + c.keys);
        errors.clear();
        reset();
        ASSERT_TRUE(enterDateField(bt26, c.gesture));
        typeIntoFocus(c.keys);
        const QString shown = bt26->text();
        post();
        EXPECT_EQ(stored("DA00003", "ref_fact_ant_bt26::text"), c.stored);
        if (c.refused) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "\"" + QString(c.refused) + "\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).");
            EXPECT_EQ(bt26->text(), shown);
            EXPECT_TRUE(bt26->showsInvalid());
            press(Nav::Cancel);
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

// BT-26 is optional: on an empty BT-26 the keys that add no digit start nothing and leave it
// empty, so the form's other changes post; a digit then Escape, or erased again, drops the entry
// and the new row it started, so the workbench moving on writes no row.
TEST_F(DocEfactTest, an_empty_bt26_stays_empty_and_an_entry_dropped_writes_no_row)
{
    searchAll();
    focus("AF001001"); // no references yet
    openReferences();
    tarvokin::testsupport::showActive(refs.get());
    tarvokin::ui::DbDateEdit *bt26 = refs->cxDBDateEditBt26;
    using State = tarvokin::db::Query::State;
    for (DateGesture gesture : {DateGesture::Tab, DateGesture::ShiftTab, DateGesture::ClickDay}) {
        SCOPED_TRACE(tarvokin::testsupport::gestureName(gesture));
        ASSERT_TRUE(enterDateField(bt26, gesture));
        for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Up})
            QTest::keyClick(bt26, key);
        QTest::keyClick(bt26, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bt26, Qt::Key_Backspace);
        QTest::keyClick(bt26, Qt::Key_Delete);
        EXPECT_TRUE(bt26->isNull());
        EXPECT_EQ(refs->dsDocEfact.state(), State::Browse);
    }
    for (const char *keys : {"2", "2\b", "29.1"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(enterDateField(bt26, DateGesture::ClickMonth));
        typeIntoFocus(keys);
        if (bt26->holdsEntry()) {
            EXPECT_EQ(refs->dsDocEfact.state(), State::Insert);
            QTest::keyClick(bt26, Qt::Key_Escape);
        }
        EXPECT_TRUE(bt26->isNull());
        EXPECT_EQ(refs->dsDocEfact.state(), State::Browse);
        focus("DA00003"); // the workbench moves on
        focus("AF001001");
        EXPECT_EQ(stored("AF001001", "tip_doc"), "");
    }

    // A refused Post does not make the entry's edit another's: Escape still drops both.
    ASSERT_TRUE(enterDateField(bt26, DateGesture::Tab));
    typeIntoFocus("29.1");
    QTest::mouseClick(refs->cxDBNavigator1->button(Nav::Post), Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    errors.clear();
    QTest::keyClick(bt26, Qt::Key_Escape);
    EXPECT_EQ(refs->dsDocEfact.state(), State::Browse);
    focus("DA00003");
    focus("AF001001");
    EXPECT_EQ(stored("AF001001", "tip_doc"), "");

    typeInto(refs->cxDBMemoRefCumparatorBt10, "BUY-7");
    ASSERT_TRUE(enterDateField(bt26, DateGesture::ClickAfterEnd));
    QTest::keyClick(bt26, Qt::Key_Backspace);
    QTest::mouseClick(refs->cxDBNavigator1->button(Nav::Post), Qt::LeftButton);
    EXPECT_EQ(stored("AF001001", "ref_cumparator_bt10, coalesce(ref_fact_ant_bt26::text, 'null')"), "BUY-7|null");
    EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
}

// What the editor shows is what Post stores: a text that names no date is refused, by Post and by
// the workbench moving on, until the operator corrects it or cancels.
TEST_F(DocEfactTest, bt26_holding_a_text_that_names_no_date_stores_nothing)
{
    searchAll();
    focus("AF001001");
    openReferences();
    tarvokin::ui::DbDateEdit *bt26 = refs->cxDBDateEditBt26;
    for (const char *typed : {"31.02.2026", "02.11.20", "2.11"}) {
        SCOPED_TRACE(typed);
        errors.clear();
        QTest::keyClicks(bt26, typed);
        press(Nav::Post);
        focus("DA00003");
        ASSERT_EQ(errors.size(), 2u);
        for (const QString &error : errors)
            EXPECT_EQ(error, "\"" + QString(typed) + "\" nu este o data; scrieti ziua, luna si anul (zz.ll.aaaa).");
        EXPECT_TRUE(heading().startsWith("FactFI nr.AF001001, din "));
        EXPECT_EQ(refs->dsDocEfact.state(), tarvokin::db::Query::State::Insert);
        EXPECT_EQ(bt26->text(), typed);
        EXPECT_TRUE(bt26->showsInvalid());
        EXPECT_EQ(stored("AF001001", "tip_doc"), "");

        press(Nav::Cancel); // the form catches up with the workbench
        EXPECT_TRUE(heading().startsWith("FactFI nr.DA00003, din "));
        EXPECT_FALSE(bt26->holdsEntry());
        focus("AF001001");
        EXPECT_TRUE(bt26->isNull());
        EXPECT_EQ(bt26->text().trimmed(), "");
    }
    // Letters are refused as they are typed: nothing starts.
    QTest::keyClicks(bt26, "ab");
    EXPECT_EQ(bt26->text().trimmed(), "");
    EXPECT_EQ(refs->dsDocEfact.state(), tarvokin::db::Query::State::Browse);
}

TEST_F(DocEfactTest, each_editor_shows_its_own_column_under_its_caption)
{
    // Every column holds its own name, so that an editor bound to another column shows.
    inCompany("UPDATE doc_efact SET ref_cumparator_bt10 = 'ref_cumparator_bt10', ref_proiect_bt11 = 'ref_proiect_bt11',"
              " ref_contract_bt12 = 'ref_contract_bt12', ref_comanda_bt13 = 'ref_comanda_bt13',"
              " ref_disp_vanz_bt14 = 'ref_disp_vanz_bt14', ref_aviz_receptie_bt15 = 'ref_aviz_receptie_bt15',"
              " ref_aviz_exped_bt16 = 'ref_aviz_exped_bt16', ref_cerere_of_lot_bt17 = 'ref_cerere_of_lot_bt17',"
              " ref_id_obiect_facturat_bt18 = 'ref_id_obiect_facturat_bt18',"
              " ref_contabila_cumparator_bt19 = 'ref_contabila_cumparator_bt19',"
              " termeni_de_plata_bt20 = 'termeni_de_plata_bt20', ref_fact_ant_bt25 = 'ref_fact_ant_bt25',"
              " ref_fact_ant_bt26 = '2025-11-30', cump_punct_contact_bt56 = 'cump_punct_contact_bt56',"
              " cump_tel_contact_bt57 = 'cump_tel_contact_bt57', cump_email_contact_bt58 = 'cump_email_contact_bt58'"
              " WHERE nr_doc = 'DA00003'");
    searchAll();
    focus("DA00003");
    openReferences();
    const struct {
        QLabel *label;
        QWidget *editor;
        const char *column;
        const char *caption;
    } cases[] = {
        {refs->Label1, refs->cxDBMemoRefCumparatorBt10, "ref_cumparator_bt10", "Referinta cumparatorului (BT-10)"},
        {refs->Label2, refs->cxDBMemoRefProiectBt11, "ref_proiect_bt11", "Referinta proiectului (BT-11)"},
        {refs->Label3, refs->cxDBMemoRefContractBt12, "ref_contract_bt12", "Referinta contractului (BT-12)"},
        {refs->Label14, refs->cxDBMemoRefComandaBt13, "ref_comanda_bt13", "Referinta comenzii (BT-13)"},
        {refs->Label5, refs->cxDBMemoRefDispVanzBt14, "ref_disp_vanz_bt14", "Referinta dispozitiei de vanzare (BT-14)"},
        {refs->Label4, refs->cxDBMemoRefAvizReceptieBt15, "ref_aviz_receptie_bt15",
         "Referinta avizului de receptie (BT-15)"},
        {refs->Label6, refs->cxDBMemoRefAvizExpedBt16, "ref_aviz_exped_bt16", "Referinta avizului de expeditie (BT-16)"},
        {refs->Label7, refs->cxDBMemoRefCerereOfLotBt17, "ref_cerere_of_lot_bt17",
         "Referinta cererii de oferta sau a lotului (BT-17)"},
        {refs->Label8, refs->cxDBMemoRefIdObiectFacturatBt18, "ref_id_obiect_facturat_bt18",
         "Identificatorul obiectului facturat (BT-18)"},
        {refs->Label9, refs->cxDBMemoRefContabilaCumparator_bt19, "ref_contabila_cumparator_bt19",
         "Referinta contabila a cumparatorului (BT-19)"},
        {refs->Label10, refs->cxDBMemoTermeniDePlataBt20, "termeni_de_plata_bt20", "Termeni de plata (BT-20)"},
        {refs->Label17, refs->cxDBMemoBt25, "ref_fact_ant_bt25", "Referinta la o factura anterioara(BT-25)"},
        {refs->Label18, refs->cxDBDateEditBt26, "30.11.2025", "Data de emitere a facturii anterioare(BT-26)"},
        {refs->Label11, refs->cxDBMemoCumpPunctContactBt56, "cump_punct_contact_bt56",
         "Numele persoanei / Denumirea (BT-56)"},
        {refs->Label12, refs->cxDBMemoCumpTelContact_bt57, "cump_tel_contact_bt57", "Numarul de telefon (BT-57)"},
        {refs->Label13, refs->cxDBMemoCumpEmailContactBt58, "cump_email_contact_bt58", "E-mail (BT-58)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        if (auto *memo = qobject_cast<QPlainTextEdit *>(c.editor))
            EXPECT_EQ(memo->toPlainText(), c.column);
        else
            EXPECT_EQ(static_cast<QDateEdit *>(c.editor)->text(), c.column);
        EXPECT_EQ(c.label->text(), c.caption);
        EXPECT_EQ(c.label->buddy(), c.editor);
        EXPECT_EQ(c.label->x(), c.editor->x());
        EXPECT_GE(c.editor->y() - c.label->y(), 16);
        EXPECT_LE(c.editor->y() - c.label->y(), 19);
        EXPECT_EQ(c.editor->width(), 450);
    }
    EXPECT_EQ(refs->cxDBMemoTermeniDePlataBt20->height(), 73);
    QApplication::processEvents();
    const QString path = QStringLiteral(TARVOKIN_TEST_OUTPUT_DIR "/doc_efact.png");
    ASSERT_TRUE(refs->grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << "\n";
}

TEST_F(DocEfactTest, every_control_stands_where_the_form_puts_it)
{
    searchAll();
    openReferences();
    QApplication::processEvents();
    EXPECT_EQ(refs->windowTitle(), "fDocEfact");
    EXPECT_EQ(refs->size(), QSize(925, 564));
    const struct {
        QWidget *widget;
        QRect rect;
    } cases[] = {
        {refs->LabelFacturi, {8, 1, 400, 22}},
        {refs->LabelPartDoc, {8, 28, 909, 17}},
        {refs->cxDBNavigator1, {8, 60, 245, 25}},
        {refs->Label15, {8, 91, 200, 15}},
        {refs->Label16, {8, 447, 200, 15}},
        {refs->Label1, {8, 111, 450, 15}},
        {refs->cxDBMemoRefCumparatorBt10, {8, 128, 450, 25}},
        {refs->Label2, {8, 160, 450, 15}},
        {refs->cxDBMemoRefProiectBt11, {8, 177, 450, 25}},
        {refs->Label3, {8, 208, 450, 15}},
        {refs->cxDBMemoRefContractBt12, {8, 225, 450, 25}},
        {refs->Label14, {8, 256, 450, 15}},
        {refs->cxDBMemoRefComandaBt13, {8, 273, 450, 25}},
        {refs->Label5, {8, 303, 450, 15}},
        {refs->cxDBMemoRefDispVanzBt14, {8, 320, 450, 25}},
        {refs->Label4, {8, 351, 450, 15}},
        {refs->cxDBMemoRefAvizReceptieBt15, {8, 368, 450, 25}},
        {refs->Label6, {8, 399, 450, 15}},
        {refs->cxDBMemoRefAvizExpedBt16, {8, 416, 450, 25}},
        {refs->Label7, {467, 114, 450, 15}},
        {refs->cxDBMemoRefCerereOfLotBt17, {467, 131, 450, 25}},
        {refs->Label8, {467, 161, 450, 15}},
        {refs->cxDBMemoRefIdObiectFacturatBt18, {467, 178, 450, 25}},
        {refs->Label9, {467, 207, 450, 15}},
        {refs->cxDBMemoRefContabilaCumparator_bt19, {467, 224, 450, 25}},
        {refs->Label10, {467, 256, 450, 15}},
        {refs->cxDBMemoTermeniDePlataBt20, {467, 273, 450, 73}},
        {refs->Label17, {467, 351, 450, 15}},
        {refs->cxDBMemoBt25, {467, 368, 450, 25}},
        {refs->Label18, {467, 401, 450, 15}},
        {refs->cxDBDateEditBt26, {467, 418, 450, 23}},
        {refs->Label11, {8, 464, 450, 15}},
        {refs->cxDBMemoCumpPunctContactBt56, {8, 481, 450, 25}},
        {refs->Label12, {8, 509, 450, 15}},
        {refs->cxDBMemoCumpTelContact_bt57, {8, 526, 450, 25}},
        {refs->Label13, {467, 464, 450, 15}},
        {refs->cxDBMemoCumpEmailContactBt58, {467, 481, 450, 25}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.widget->geometry(), c.rect) << c.widget->objectName().toStdString();

    // The navigator shows these buttons alone, left to right.
    std::vector<std::pair<int, Nav::Button>> shownButtons;
    for (int b = 0; b < Nav::ButtonCount; ++b) {
        QToolButton *button = refs->cxDBNavigator1->button(static_cast<Nav::Button>(b));
        if (button->isVisibleTo(refs->cxDBNavigator1))
            shownButtons.emplace_back(button->x(), static_cast<Nav::Button>(b));
    }
    std::sort(shownButtons.begin(), shownButtons.end());
    std::vector<Nav::Button> order;
    for (const auto &[x, button] : shownButtons)
        order.push_back(button);
    EXPECT_EQ(order, (std::vector<Nav::Button>{Nav::Insert, Nav::Delete, Nav::Post, Nav::Cancel, Nav::Refresh}));

    // The red heading and the two bold, underlined section headings.
    EXPECT_EQ(refs->LabelFacturi->text(), "Alte informatii eFactura");
    EXPECT_EQ(refs->LabelFacturi->palette().color(refs->LabelFacturi->foregroundRole()), QColor(Qt::red));
    EXPECT_TRUE(refs->LabelFacturi->font().bold());
    EXPECT_EQ(refs->LabelFacturi->font().pixelSize(), 16);
    EXPECT_TRUE(refs->LabelPartDoc->font().bold());
    for (const auto &[label, text] : {std::pair{refs->Label15, "Referinte"}, std::pair{refs->Label16,
                                                                                       "Contactul cumparatorului"}}) {
        EXPECT_EQ(label->text(), text);
        EXPECT_TRUE(label->font().bold()) << text;
        EXPECT_TRUE(label->font().underline()) << text;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
