// "Vezi XML", "Vezi PDF XML" and the message column "Mesaj SPV" against a company of the test's
// own and the sandbox, which renders real PDFs. The file dialog is answered and the desktop's
// program recorded.
#include "anaf_workbench_fixture.h"

#include "platform/ui/desktop_opener.h"
#include "platform/ui/open_dialog.h"

#include <QApplication>
#include <QLocale>

#include <fstream>
#include <iterator>
#include <optional>
#include "tests/support/offscreen_main.h"

using namespace workbench_test;
using tarvokin::sandbox::Mode;
using tarvokin::sandbox::RequestRecord;
using tarvokin::sandbox::Role;
using tarvokin::ui::DesktopOpener;
using tarvokin::ui::OpenDialog;

namespace {

const QString kNoRecords = QStringLiteral("Nu aveti inregistrari.");
const QString kOnlyReceived =
    QStringLiteral("Puteti sa vizualizati in format PDF doar pentru mesajele de tip \"FACTURA PRIMITA\".");

std::string fileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ViewFixture : public AnafWorkbenchFixture {
protected:
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("tvk-view-" + std::to_string(getpid()));
    const std::filesystem::path roaming = base / "roaming";
    const std::filesystem::path common = base / "common";

    std::vector<QString> proposed;            // what the dialog was shown with
    std::optional<QString> chosen;            // its answer; nothing: cancelled
    std::vector<QString> opened;              // what the desktop was given
    bool desktopHasProgram = true;

    void configure(AnafSettings &settings) override { settings.folders = {roaming.string(), common.string()}; }

    void SetUp() override
    {
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
        AnafWorkbenchFixture::SetUp();
        box->setMode(Mode::Realistic);
        // The public services unless a test turns the API on.
        dmProc->glUseAnafAPI = false;
        chosen = QString::fromStdString((base / "chosen.xml").string());
        OpenDialog::setPresenter([this](QWidget *, const QString &fileName) {
            proposed.push_back(fileName);
            return chosen;
        });
        DesktopOpener::setOpener([this](const QString &path) {
            opened.push_back(path);
            return desktopHasProgram;
        });
    }

    void TearDown() override
    {
        OpenDialog::setPresenter({});
        DesktopOpener::setOpener({});
        QLocale::setDefault(QLocale::c());
        box->setMode(Mode::Scripted);
        AnafWorkbenchFixture::TearDown();
        std::filesystem::remove_all(base);
    }

    // AF001004 becomes the document of 1 April 2026 numbered `number`, and is focused.
    void renumber(const std::string &number)
    {
        inCompany("UPDATE doc SET data_doc = DATE '2026-04-01', nr_doc = '" + number + "' WHERE nr_doc = 'AF001004'");
        search(QDate(2026, 3, 31), QDate::currentDate());
        focus(number);
    }

    // A message of the focused document's kind, filed against AF001001.
    void fileMessage(const std::string &id, const std::string &index, const std::string &type, const std::string &mesaj)
    {
        inCompany("INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, index_incarcare, mesaj_tip, mesaj)"
                  " SELECT data_doc, tip_doc, nr_doc, '" + id + "', '" + index + "', '" + type + "', '" + mesaj +
                  "' FROM doc WHERE nr_doc = 'AF001001'");
    }

    // The self-billed XML of a document, generated beside the form.
    std::string generated(const std::string &nrDoc)
    {
        tarvokin::db::Connection connection(pgSettings(companyDb));
        tarvokin::db::Query q(connection, "xml",
                              "select o_gen_xml_efactura_furn(data_doc, tip_doc, nr_doc) as x from doc"
                              " where nr_doc = :n and tip_doc = 'FactFI'");
        q.param("n").setString(nrDoc);
        q.open();
        return q.asString("x");
    }

    void pressMessage(const std::string &id, int button)
    {
        const auto ids = shown(messages(), form->cxGrid3DBTableView1id_mesaj);
        const auto at = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(at, ids.end()) << id;
        messages()->pressButton(static_cast<int>(at - ids.begin()), form->cxGrid3DBTableView1BtnXmlPdf, button);
    }

    std::vector<std::string> transformPaths() const
    {
        std::vector<std::string> paths;
        for (const RequestRecord &r : box->script().requests())
            if (r.path.find("/transformare/") != std::string::npos)
                paths.push_back(r.path);
        return paths;
    }

    static std::string toText(const QString &path) { return path.toStdString(); }
};

TEST_F(ViewFixture, vezi_xml_proposes_the_dated_name_without_blanks_and_writes_the_xml_as_generated)
{
    renumber("DA 12");
    const std::string xml = generated("DA 12"); // the generator gets the number with its blank
    ASSERT_FALSE(xml.empty());
    // Date separators of their own: a slash, a hyphen, a full stop.
    const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Dutch, QLocale::Netherlands),
                               QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale &locale : locales) {
        QLocale::setDefault(locale);
        form->ButtonGenXml->click();
    }
    EXPECT_EQ(proposed, std::vector<QString>(3, QStringLiteral("Morlidex_2026.04.01_DA12.xml")));
    EXPECT_EQ(fileBytes(base / "chosen.xml"), xml); // no byte-order mark, nothing added
    EXPECT_EQ(opened, std::vector<QString>(3, *chosen));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(box->script().requests().empty());
}

TEST_F(ViewFixture, cancelling_the_dialog_generates_writes_and_opens_nothing)
{
    searchAll();
    focus("AF001004");
    chosen.reset();
    form->ButtonGenXml->click();
    EXPECT_EQ(proposed.size(), 1u);
    EXPECT_TRUE(dmProc->o_gen_xml_efactura_furn.isOutputNull());
    EXPECT_FALSE(std::filesystem::exists(base / "chosen.xml"));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewFixture, a_null_xml_gives_an_empty_file_that_is_opened)
{
    inCompany("CREATE OR REPLACE FUNCTION o_gen_xml_efactura_furn(pdatadoc date, ptipdoc text, pnrdoc text)"
              " RETURNS text LANGUAGE sql AS $$ SELECT NULL::text $$");
    searchAll();
    focus("AF001004");
    std::ofstream(base / "chosen.xml") << "an older file";
    form->ButtonGenXml->click();
    EXPECT_TRUE(std::filesystem::exists(base / "chosen.xml"));
    EXPECT_EQ(std::filesystem::file_size(base / "chosen.xml"), 0u);
    EXPECT_EQ(opened, std::vector<QString>{*chosen});
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewFixture, vezi_pdf_xml_renders_the_document_under_its_number_through_the_chosen_service)
{
    renumber("DA 12");
    struct Case {
        bool api;
        const char *path;
    } cases[] = {{true, "/prod/FCTEL/rest/transformare/FACT1"}, {false, "/prod/FCTEL/rest/transformare/FACT1/DA"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        box->script().clear();
        opened.clear();
        std::filesystem::remove_all(common);
        dmProc->glUseAnafAPI = c.api;
        form->ButtonVeziPdf->click();
        EXPECT_EQ(transformPaths(), std::vector<std::string>{c.path});
        const auto pdf = common / "DA 12.pdf";
        EXPECT_EQ(fileBytes(pdf).substr(0, 5), "%PDF-");
        EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(pdf.string())});
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewFixture, a_pdf_through_the_api_needs_an_efactura_client_and_the_public_one_does_not)
{
    searchAll();
    focus("AF001004");
    dm->glUser = "vlad";
    dmProc->glUseAnafAPI = true;
    form->ButtonVeziPdf->click();
    EXPECT_EQ(errors, std::vector<QString>{
                          "Userul \"vlad\", nu are drepturi de acces la serviciul = \"eFact\" (tabela oauth2_client_serviciu_em)"});
    EXPECT_TRUE(box->script().requests().empty());
    EXPECT_FALSE(std::filesystem::exists(common / "AF001004.pdf"));
    EXPECT_TRUE(opened.empty());

    dmProc->glUseAnafAPI = false;
    form->ButtonVeziPdf->click();
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString((common / "AF001004.pdf").string())});
}

TEST_F(ViewFixture, a_message_xml_has_a_byte_order_mark_and_a_closing_crlf_and_a_second_view_replaces_it)
{
    fileMessage("30001", "5001", "FACTURA TRIMISA", "<Invoice>\n\xC8\x98</Invoice>");
    searchAll();
    focus("AF001001");
    pressMessage("30001", 0); // the roaming folder does not exist yet
    const auto file = roaming / "5001.xml";
    EXPECT_EQ(fileBytes(file), "\xEF\xBB\xBF<Invoice>\n\xC8\x98</Invoice>\r\n");
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString(file.string())});

    inCompany("UPDATE anaf_e_fact_msg SET mesaj = 'second' WHERE id_mesaj = '30001'");
    form->ButtonCauta->click();
    pressMessage("30001", 0);
    EXPECT_EQ(fileBytes(file), "\xEF\xBB\xBFsecond\r\n");
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(roaming))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"5001.xml"});
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(box->script().requests().empty());
}

TEST_F(ViewFixture, only_a_received_invoice_message_is_rendered_as_pdf)
{
    fileMessage("30001", "5001", "FACTURA TRIMISA", "<x/>");
    fileMessage("30002", "5002", "ERORI FACTURA", "<x/>");
    fileMessage("30003", "5003", "factura primita", "<x/>");
    fileMessage("30004", "5004", "FACTURA PRIMITA ", "<x/>");
    fileMessage("30005", "5005", "FACTURA PRIMITA", generated("AF001004"));
    searchAll();
    focus("AF001001");
    for (const char *id : {"30001", "30002", "30003", "30004"})
        pressMessage(id, 1);
    EXPECT_EQ(errors, std::vector<QString>(4, kOnlyReceived));
    EXPECT_TRUE(box->script().requests().empty());
    EXPECT_TRUE(opened.empty());

    errors.clear();
    pressMessage("30005", 1); // the public service: glUseAnafAPI is false
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(transformPaths(), std::vector<std::string>{"/prod/FCTEL/rest/transformare/FACT1/DA"});
    EXPECT_EQ(fileBytes(common / "5005.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(opened, std::vector<QString>{QString::fromStdString((common / "5005.pdf").string())});
}

TEST_F(ViewFixture, the_message_column_refuses_a_closed_or_empty_list_and_other_buttons_do_nothing)
{
    for (int button : {0, 1}) {
        try {
            form->cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(button);
            ADD_FAILURE() << "no refusal on a closed list";
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), kNoRecords);
        }
    }
    searchAll();
    focus("AF001002"); // no messages
    ASSERT_EQ(form->dsAnafEFactMsg.recordCount(), 0);
    EXPECT_THROW(form->cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(0), std::runtime_error);
    EXPECT_THROW(form->cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(1), std::runtime_error);

    fileMessage("30001", "5001", "FACTURA PRIMITA", "<x/>");
    form->ButtonCauta->click();
    focus("AF001001");
    form->cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(2);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(std::filesystem::exists(roaming));
    EXPECT_TRUE(box->script().requests().empty());
}

TEST_F(ViewFixture, the_document_buttons_refuse_an_empty_list)
{
    form->ButtonGenXml->click();
    search(QDate(2001, 1, 1), QDate(2001, 1, 2));
    form->ButtonVeziPdf->click();
    EXPECT_EQ(errors, std::vector<QString>(2, QStringLiteral("Nu aveti inregistrari. Apasati butonul \"Cauta\"")));
    EXPECT_TRUE(proposed.empty());
    EXPECT_TRUE(box->script().requests().empty());
}

TEST_F(ViewFixture, a_number_with_a_slash_is_viewed_as_xml_and_as_pdf_under_a_safe_name)
{
    renumber("AF/12");
    const std::string xml = generated("AF/12"); // the generator gets the number as it is
    ASSERT_FALSE(xml.empty());
    form->ButtonGenXml->click();
    EXPECT_EQ(proposed, std::vector<QString>{QStringLiteral("Morlidex_2026.04.01_AF_12.xml")});
    EXPECT_EQ(fileBytes(base / "chosen.xml"), xml);

    form->ButtonVeziPdf->click();
    const auto pdf = common / "AF_12.pdf";
    EXPECT_EQ(fileBytes(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(opened, (std::vector<QString>{*chosen, QString::fromStdString(pdf.string())}));
    EXPECT_FALSE(std::filesystem::exists(common / "AF"));
    EXPECT_TRUE(errors.empty()) << toText(errors.front());
}

TEST_F(ViewFixture, message_indexes_that_could_leave_their_folder_name_safe_files_inside_it)
{
    fileMessage("30001", "../5001", "FACTURA TRIMISA", "<x/>");
    fileMessage("30002", "", "FACTURA PRIMITA", "<x/>");
    fileMessage("30003", "a\\b", "FACTURA PRIMITA", generated("AF001004"));
    fileMessage("30004", "A..1", "FACTURA TRIMISA", "<x/>");
    searchAll();
    focus("AF001001");
    pressMessage("30001", 0);
    pressMessage("30002", 0);
    pressMessage("30003", 1);
    pressMessage("30004", 0);

    const std::filesystem::path files[] = {roaming / ".._5001.xml", roaming / ".xml", common / "a_b.pdf",
                                           roaming / "A..1.xml"};
    std::vector<QString> expected;
    for (const auto &file : files) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        expected.push_back(QString::fromStdString(file.string()));
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(fileBytes(roaming / ".._5001.xml"), "\xEF\xBB\xBF<x/>\r\n");
    EXPECT_FALSE(std::filesystem::exists(base / "5001.xml"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewFixture, a_file_no_program_opens_is_named_and_kept)
{
    fileMessage("30001", "5001", "FACTURA TRIMISA", "<x/>");
    searchAll();
    focus("AF001001");
    desktopHasProgram = false;
    pressMessage("30001", 0);
    const std::string file = (roaming / "5001.xml").string();
    EXPECT_EQ(errors, std::vector<QString>{QString::fromStdString(
                          "Fisierul \"" + file + "\" a fost scris, dar nu exista un program care sa-l deschida.")});
    EXPECT_TRUE(std::filesystem::exists(file));
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv, {new tarvokin::testsupport::SandboxEnvironment});
}
