// The main form's "Facturi furnizori" and the workbench inside the running program.
#include "shell/login_fixture.h"

#include "anaf/u_dmProcAnaf.h"
#include "platform/ui/data_source.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/desktop_opener.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_table_view.h"
#include "platform/ui/prompter.h"
#include "sandbox/sandbox.h"
#include "workbench/u_fDocEfact.h"
#include "workbench/u_fMorlidex_Fact.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include "tests/support/offscreen_main.h"

using namespace login_test;

namespace {

TEST_F(LoginFixture, facturi_furnizori_shows_the_one_workbench_and_closing_it_only_hides_it)
{
    fMenuMorlidex->show();
    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    ASSERT_TRUE(fMenuMorlidex->PanelMenu->isVisible());
    TfMorlidex_Fact *workbench = fMorlidex_Fact;
    ASSERT_NE(workbench, nullptr);
    EXPECT_FALSE(workbench->isVisible()); // created hidden at start

    fMenuMorlidex->ButtonFactFurn->click();
    EXPECT_TRUE(workbench->isVisible());
    EXPECT_FALSE(workbench->isModal());
    workbench->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
    workbench->ButtonCauta->click();
    EXPECT_EQ(workbench->dsDoc.recordCount(), 61); // the demo's listed documents

    fMenuMorlidex->ButtonFactFurn->click(); // already shown: the same window, in front
    EXPECT_EQ(fMorlidex_Fact, workbench);
    EXPECT_TRUE(workbench->isVisible());

    workbench->close();
    EXPECT_FALSE(workbench->isVisible());
    EXPECT_TRUE(fMenuMorlidex->isVisible());
    fMenuMorlidex->ButtonFactFurn->click();
    EXPECT_TRUE(workbench->isVisible());
    EXPECT_EQ(workbench->cxDateEditDataIncep->date(), QDate::currentDate().addDays(-100));
    EXPECT_EQ(workbench->dsDoc.recordCount(), 61);
    EXPECT_TRUE(errors.empty());
}

// The program over the realistic sandbox: its configuration names the sandbox's addresses and
// the test's own folders; ana is logged in and the workbench lists the demo documents.
class WithSandbox : public LoginFixture {
protected:
    std::unique_ptr<tarvokin::sandbox::Sandbox> box;
    TfMorlidex_Fact *workbench = nullptr;

    void SetUp() override
    {
        LoginFixture::SetUp();
        tarvokin::sandbox::Options options;
        options.stateFolder = folder / "sandbox";
        options.mode = tarvokin::sandbox::Mode::Realistic;
        box = std::make_unique<tarvokin::sandbox::Sandbox>(options);
        box->start();
        using tarvokin::sandbox::Role;
        program.reset();
        program = std::make_unique<Program>(tarvokin::os::Config::parse(
            "[database]\npassword = " + pgEnv("TARVOKIN_PG_PASSWORD") + "\ndirectory_server = 127.0.0.1\n"
            "directory_port = " + pgEnv("TARVOKIN_PG_PORT") + "\n[folders]\nroaming = " + (folder / "roaming").string() +
            "\ncommon = " + (folder / "common").string() + "\n[anaf]\napi = " + box->baseUrl(Role::Api) +
            "\npublic = " + box->baseUrl(Role::Public) + "\n[tls]\nca_file = " + box->caFile().string() + "\n"));

        fMenuMorlidex->show();
        pressLogin([&] {
            type(hashed, "ana", "demo");
            frmLogin->Button1->click();
        });
        ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
        ASSERT_TRUE(dmProcAnaf->glUseAnafAPI);
        fMenuMorlidex->ButtonFactFurn->click();
        workbench = fMorlidex_Fact;
        workbench->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
        workbench->ButtonCauta->click();
    }

    void TearDown() override
    {
        box.reset(); // it keeps its state in the test's folder, which goes next
        LoginFixture::TearDown();
    }

    // Makes the document of that number the current one; false when it is not listed.
    bool focus(const QString &nrDoc)
    {
        QTableView *table = workbench->cxGrid1DBTableView1->table();
        QAbstractItemModel *model = table->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, workbench->cxGrid1DBTableView1nr_doc->index()).data().toString() == nrDoc) {
                table->setCurrentIndex(model->index(r, workbench->cxGrid1DBTableView1nr_doc->index()));
                return true;
            }
        return false;
    }
};

TEST_F(LoginFixture, alte_informatii_xml_shows_the_one_reference_form_on_the_current_document)
{
    TfDocEfact *refs = fDocEfact;
    ASSERT_NE(refs, nullptr); // created at start, hidden, with its query closed
    EXPECT_FALSE(refs->isVisible());
    EXPECT_FALSE(refs->dsDocEfact.isOpen());
    EXPECT_EQ(refs->dsouMaster->query(), nullptr);

    fMenuMorlidex->show();
    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    fMenuMorlidex->ButtonFactFurn->click();
    TfMorlidex_Fact *workbench = fMorlidex_Fact;
    workbench->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
    workbench->ButtonCauta->click();
    ASSERT_TRUE(workbench->dsDoc.locate({{"nr_doc", "DA00003"}}));

    workbench->ButtonAlteInformatii->click();
    EXPECT_EQ(fDocEfact, refs);
    EXPECT_TRUE(refs->isVisible());
    EXPECT_EQ(refs->dsouMaster->query(), &workbench->dsDoc);
    EXPECT_TRUE(refs->LabelPartDoc->text().startsWith("FactFI nr.DA00003, din "));
    EXPECT_EQ(refs->dsDocEfact.asString("ref_cumparator_bt10"), "REF-DA00003");
    workbench->ButtonAlteInformatii->click(); // shown already: the same window, in front
    EXPECT_TRUE(refs->isVisible());

    // The operator fills BT-10 and BT-13 of a document without references and posts them; the
    // invoice XML the company database generates for it carries them.
    ASSERT_TRUE(workbench->dsDoc.locate({{"nr_doc", "AF001004"}}));
    EXPECT_TRUE(refs->LabelPartDoc->text().startsWith("FactFI nr.AF001004, din "));
    QTest::keyClicks(refs->cxDBMemoRefCumparatorBt10, "BUY-9");
    QTest::keyClicks(refs->cxDBMemoRefComandaBt13, "PO-13");
    refs->cxDBNavigator1->button(tarvokin::ui::DbNavigator::Post)->click();
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
    TdmProcAnaf &dm = *dmProcAnaf;
    dm.o_gen_xml_efactura_furn.param("pdatadoc").setDate(workbench->dsDoc.asDate("data_doc"));
    dm.o_gen_xml_efactura_furn.param("ptipdoc").setString("FactFI");
    dm.o_gen_xml_efactura_furn.param("pnrdoc").setString("AF001004");
    dm.o_gen_xml_efactura_furn.execute();
    const std::string xml = dm.o_gen_xml_efactura_furn.output();
    EXPECT_NE(xml.find("<cbc:BuyerReference>BUY-9</cbc:BuyerReference>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cac:OrderReference><cbc:ID>PO-13</cbc:ID>"), std::string::npos) << xml;
    EXPECT_TRUE(refs->close());
    EXPECT_TRUE(errors.empty());
}

// The main road: log in, list the documents, press "Trimite eFact" on a row; the realistic sandbox
// validates and indexes the XML the company database generated.
TEST_F(WithSandbox, trimite_efact_uploads_the_generated_xml_and_the_grid_shows_its_index)
{
    using tarvokin::sandbox::Role;
    std::vector<QString> asked;
    tarvokin::ui::Prompter::setAnswerer([&](const QString &text) {
        asked.push_back(text);
        return tarvokin::ui::Prompter::Answer::No;
    });

    tarvokin::ui::GridTableView *grid = workbench->cxGrid1DBTableView1;
    QAbstractItemModel *model = grid->table()->model();
    auto rowOf = [&](const QString &nrDoc) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, workbench->cxGrid1DBTableView1nr_doc->index()).data().toString() == nrDoc)
                return r;
        return -1;
    };
    // A legal person's document goes to /upload, a natural person's to /uploadb2c.
    const std::pair<QString, std::string> documents[] = {{"AF001004", "/prod/FCTEL/rest/upload"},
                                                         {"AF001001", "/prod/FCTEL/rest/uploadb2c"}};
    for (const auto &[nrDoc, path] : documents) {
        box->script().clear();
        const int row = rowOf(nrDoc);
        ASSERT_GE(row, 0);
        grid->pressButton(row, workbench->cxGrid1DBTableView1Btn1, 0);
        ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
        EXPECT_TRUE(asked.empty());

        TdmProcAnaf &dm = *dmProcAnaf;
        dm.o_gen_xml_efactura_furn.param("pdatadoc").setDate(workbench->dsDoc.asDate("data_doc"));
        dm.o_gen_xml_efactura_furn.param("ptipdoc").setString("FactFI");
        dm.o_gen_xml_efactura_furn.param("pnrdoc").setString(nrDoc.toStdString());
        dm.o_gen_xml_efactura_furn.execute();
        const auto requests = box->script().requests(Role::Api);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].path, "/prod/FCTEL/rest/validare/FACT1");
        EXPECT_EQ(requests[1].path, path);
        EXPECT_EQ(requests[1].rawQuery, "standard=UBL&cif=12345674&autofactura=DA");
        EXPECT_EQ(requests[1].body, dm.o_gen_xml_efactura_furn.output());

        const std::string index = workbench->dsDoc.asString("index_incarcare");
        EXPECT_FALSE(index.empty());
        tarvokin::db::Connection company(pgSettings(companyDb));
        tarvokin::db::Query stored(company, "stored", "select index_incarcare from anaf_e_fact where nr_doc = :n");
        stored.param("n").setString(nrDoc.toStdString());
        stored.open();
        ASSERT_EQ(stored.recordCount(), 1);
        EXPECT_EQ(stored.asString("index_incarcare"), index);
        EXPECT_EQ(model->index(rowOf(nrDoc), workbench->cxGrid1DBTableView1index_incarcare->index()).data().toString(),
                  QString::fromStdString(index));
        const QStringList log = workbench->Memo1->toPlainText().split(u'\n');
        EXPECT_EQ(log.value(0), "Validare XML - nrFact=" + nrDoc + ", fisierul XML este valid");
        EXPECT_TRUE(log.value(1).startsWith("Trimitere XML - nrFact=" + nrDoc + ", a primit indexIncarcare. Raspuns="))
            << log.join("\n").toStdString();
        EXPECT_TRUE(log.join("\n").contains("index_incarcare=\"" + QString::fromStdString(index) + "\""));
    }
    tarvokin::ui::Prompter::setAnswerer({});
}

// Viewing in the running program: the PDF lands in the configured common folder, the message's
// XML in the configured roaming folder, and each is handed to the desktop.
TEST_F(WithSandbox, a_document_pdf_and_a_filed_message_xml_are_written_to_the_configured_folders_and_opened)
{
    std::vector<QString> opened;
    tarvokin::ui::DesktopOpener::setOpener([&](const QString &path) {
        opened.push_back(path);
        return true;
    });
    inCompany("INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, index_incarcare, mesaj_tip, mesaj)"
              " SELECT data_doc, tip_doc, nr_doc, '30001', '5001', 'FACTURA TRIMISA', '<Invoice/>' FROM doc"
              " WHERE nr_doc = 'AF001004'");
    workbench->ButtonCauta->click();
    ASSERT_TRUE(focus("AF001004"));

    workbench->ButtonVeziPdf->click();
    workbench->cxGrid3DBTableView1->pressButton(0, workbench->cxGrid3DBTableView1BtnXmlPdf, 0);
    tarvokin::ui::DesktopOpener::setOpener({});
    ASSERT_TRUE(errors.empty()) << errors[0].toStdString();

    const auto pdf = folder / "common" / "AF001004.pdf";
    const auto xml = folder / "roaming" / "5001.xml";
    EXPECT_EQ(opened, (std::vector<QString>{QString::fromStdString(pdf.string()), QString::fromStdString(xml.string())}));
    std::ifstream in(pdf, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_EQ(std::filesystem::file_size(xml), 3u + 10u + 2u); // mark, XML, CR LF
    const auto requests = box->script().requests(tarvokin::sandbox::Role::Api);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/prod/FCTEL/rest/transformare/FACT1");
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
