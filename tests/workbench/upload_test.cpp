// The workbench's "Trimite eFact" and "Valideaza XML" against a company of the test's own and the
// sandbox's scripted answers.
#include "anaf_workbench_fixture.h"

#include "platform/ui/prompter.h"

#include <QApplication>
#include <QComboBox>

#include <optional>
#include "tests/support/offscreen_main.h"

using namespace workbench_test;
using tarvokin::sandbox::Answer;
using tarvokin::sandbox::RequestRecord;
using tarvokin::sandbox::Role;
using tarvokin::ui::Prompter;

namespace {

const char *const statePath = "/prod/FCTEL/rest/stareMesaj";
const char *const validationPath = "/prod/FCTEL/rest/validare/FACT1";
const char *const uploadPath = "/prod/FCTEL/rest/upload"; // AF001004's partner is a legal person
const char *const validXml = "{\"stare\":\"ok\",\"trace_id\":\"t1\"}";
const char *const invalidXml = "{\"stare\":\"nok\",\"Messages\":[{\"message\":\"BR-RO-010\"}]}";
const std::string resendRefusal = "Factura nu se transmite. Transmitem facturile care nu au index de incarcare sau care "
                                  "au index incarcare, dar au stare \"nok\".";

std::string stateXml(const std::string &stare)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\""
           " stare=\"" + stare + "\"/>";
}

std::string uploadXml(const std::string &index)
{
    return "<header xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" dateResponse=\"202612121430\" ExecutionStatus=\"0\""
           " index_incarcare=\"" + index + "\"/>";
}

class UploadFixture : public AnafWorkbenchFixture {
protected:
    std::vector<QString> asked;
    Prompter::Answer answer = Prompter::Answer::No;

    void SetUp() override
    {
        AnafWorkbenchFixture::SetUp();
        Prompter::setAnswerer([this](const QString &text) {
            asked.push_back(text);
            return answer;
        });
    }

    void TearDown() override
    {
        Prompter::setAnswerer({});
        AnafWorkbenchFixture::TearDown();
    }

    void press(const std::string &nrDoc)
    {
        const int row = rowOf(nrDoc);
        ASSERT_GE(row, 0) << nrDoc;
        docs()->pressButton(row, form->cxGrid1DBTableView1Btn1, 0);
    }

    std::vector<std::string> paths() const
    {
        std::vector<std::string> sent;
        for (const RequestRecord &r : box->script().requests())
            sent.push_back(r.path);
        return sent;
    }

    // The document's anaf_e_fact row as texts; std::nullopt for a NULL column.
    std::vector<std::optional<std::string>> stored(const std::string &nrDoc)
    {
        tarvokin::db::Connection connection(pgSettings(companyDb));
        tarvokin::db::Query q(connection, "r",
                              "select data_incarcare, index_incarcare, err_incarcare, stare from anaf_e_fact"
                              " where nr_doc = :n");
        q.param("n").setString(nrDoc);
        q.open();
        std::vector<std::optional<std::string>> values;
        for (const char *name : {"data_incarcare", "index_incarcare", "err_incarcare", "stare"})
            values.push_back(q.recordCount() == 0 || q.isNull(name) ? std::nullopt
                                                                     : std::optional<std::string>(q.asString(name)));
        return values;
    }
};

TEST_F(UploadFixture, an_empty_or_closed_list_is_refused_and_the_log_is_kept)
{
    form->log("earlier");
    try {
        form->cxGrid1DBTableView1Btn1PropertiesButtonClick(0);
        ADD_FAILURE() << "no refusal on a closed list";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Nu aveti inregistrari. Apasati butonul \"Cauta\"");
    }
    search(QDate(2001, 1, 1), QDate(2001, 1, 2));
    ASSERT_EQ(form->dsDoc.recordCount(), 0);
    EXPECT_THROW(form->cxGrid1DBTableView1Btn1PropertiesButtonClick(0), std::runtime_error);
    EXPECT_EQ(logLines(), QStringList{"earlier"});
    EXPECT_TRUE(box->script().requests().empty());
}

TEST_F(UploadFixture, a_valid_document_without_an_index_is_validated_uploaded_and_its_index_shown)
{
    searchAll();
    form->log("earlier");
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, validXml, "application/json"));
    box->script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, uploadXml("5005")));
    press("AF001004");

    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(paths(), (std::vector<std::string>{validationPath, uploadPath}));
    EXPECT_EQ(logLines(), (QStringList{"Validare XML - nrFact=AF001004, fisierul XML este valid",
                                       "Trimitere XML - nrFact=AF001004, a primit indexIncarcare. Raspuns=" +
                                           QString::fromStdString(uploadXml("5005"))}));
    EXPECT_EQ(stored("AF001004")[1], "5005");
    EXPECT_EQ(currentDoc(), "AF001004");
    EXPECT_EQ(shown(docs(), form->cxGrid1DBTableView1index_incarcare)[static_cast<size_t>(rowOf("AF001004"))], "5005");
}

TEST_F(UploadFixture, the_resend_rule_over_the_stored_and_the_refreshed_state)
{
    struct Case {
        const char *stare;            // stored before the press; nullptr: NULL
        std::optional<Answer> state;  // ANAF's state answer; none: not asked
        const char *stateLine;        // the log's first line, nullptr when none
        bool sent;
    } cases[] = {
        {"ok", std::nullopt, nullptr, false},
        {"nok", Answer::xml(200, stateXml("nok")), "Verifficare stare - nrFact=AF001004, stare actualizata. ", true},
        {"nok", Answer::xml(200, stateXml("ok")), "Verifficare stare - nrFact=AF001004, stare actualizata. ", false},
        {"nok", Answer::text(400, "cerere gresita"),
         "Verifficare stare - nrFact=AF001004, err. http, StatusCode=400. Content=cerere gresita", true},
        {"nok", Answer::text(503, "busy"), "Verifficare stare - nrFact=AF001004, err=HTTP/1.1 503 Service Unavailable",
         true},
        {nullptr, Answer::xml(200, stateXml("in prelucrare")), "Verifficare stare - nrFact=AF001004, stare actualizata. ",
         false},
        {nullptr, Answer::xml(200, stateXml("nok")), "Verifficare stare - nrFact=AF001004, stare actualizata. ", true},
        {"NOK", Answer::text(400, "x"), "Verifficare stare - nrFact=AF001004, err. http, StatusCode=400. Content=x", false},
        {"nok ", Answer::text(400, "x"), "Verifficare stare - nrFact=AF001004, err. http, StatusCode=400. Content=x", false},
    };
    for (const Case &c : cases) {
        const std::string label = c.stare ? c.stare : "NULL";
        inCompany("DELETE FROM anaf_e_fact");
        inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare) SELECT data_doc, tip_doc,"
                  " nr_doc, '5001', " + (c.stare ? "'" + std::string(c.stare) + "'" : std::string("NULL")) +
                  " FROM doc WHERE nr_doc = 'AF001004'");
        searchAll();
        box->script().clear();
        errors.clear();
        form->log("earlier");
        if (c.state)
            box->script().enqueue(Role::Api, "GET", statePath, *c.state);
        box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, validXml));
        box->script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, uploadXml("5002")));
        press("AF001004");

        std::vector<std::string> expected;
        if (c.state)
            expected.push_back(statePath);
        if (c.sent) {
            expected.push_back(validationPath);
            expected.push_back(uploadPath);
        }
        EXPECT_EQ(paths(), expected) << label;
        const QStringList lines = logLines();
        if (c.sent) {
            EXPECT_EQ(lines.size(), c.stateLine ? 3 : 2) << label;
            if (c.stateLine) {
                EXPECT_EQ(lines.value(0), c.stateLine) << label;
            }
            EXPECT_TRUE(errors.empty()) << label;
            EXPECT_EQ(stored("AF001004")[1], "5002") << label;
        } else {
            // Emptied, then at most the state line; the refusal goes to the error display.
            EXPECT_EQ(lines, QStringList{c.stateLine ? QString(c.stateLine) : QString()}) << label;
            EXPECT_EQ(errors, std::vector<QString>{QString::fromStdString(resendRefusal)}) << label;
            EXPECT_EQ(stored("AF001004")[1], "5001") << label;
        }
    }
}

// The pressed document leaves the filtered rows when the state query stores "ok": the handler goes
// on with it, not with the row the grid still shows.
TEST_F(UploadFixture, a_pressed_document_hidden_by_the_filter_after_the_refresh_is_the_one_refused)
{
    inCompany("DELETE FROM anaf_e_fact WHERE nr_doc IN ('AF001004', 'AF001005')");
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare) SELECT data_doc, tip_doc,"
              " nr_doc, CASE nr_doc WHEN 'AF001004' THEN '5001' ELSE '5002' END,"
              " CASE nr_doc WHEN 'AF001004' THEN 'in prelucrare' ELSE 'nok' END"
              " FROM doc WHERE nr_doc IN ('AF001004', 'AF001005')");
    searchAll();
    docs()->setFilterText(form->cxGrid1DBTableView1stare, "n");
    ASSERT_GE(rowOf("AF001005"), 0);
    box->script().enqueue(Role::Api, "GET", statePath, Answer::xml(200, stateXml("ok")));
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, validXml));
    box->script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, uploadXml("5009")));
    press("AF001004");

    EXPECT_EQ(paths(), std::vector<std::string>{statePath});
    EXPECT_EQ(errors, std::vector<QString>{QString::fromStdString(resendRefusal)});
    EXPECT_EQ(logLines(), QStringList{"Verifficare stare - nrFact=AF001004, stare actualizata. "});
    EXPECT_EQ(stored("AF001004"), (std::vector<std::optional<std::string>>{std::nullopt, "5001", std::nullopt, "ok"}));
    EXPECT_EQ(stored("AF001005"), (std::vector<std::optional<std::string>>{std::nullopt, "5002", std::nullopt, "nok"}));
    // The list stays on the pressed document, which the grid no longer shows.
    EXPECT_EQ(currentDoc(), "AF001004");
    EXPECT_EQ(rowOf("AF001004"), -1);
    EXPECT_FALSE(docs()->table()->currentIndex().isValid());
}

TEST_F(UploadFixture, a_document_gone_from_the_list_before_the_refresh_is_named_and_nothing_is_done)
{
    searchAll();
    form->log("earlier");
    // Deleted by someone else after the list was read: the refresh no longer finds it.
    inCompany("DELETE FROM doc WHERE nr_doc = 'AF001004'");
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, validXml));
    box->script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, uploadXml("5005")));
    press("AF001004");

    EXPECT_EQ(errors, std::vector<QString>{"Factura nrFact=AF001004 nu mai este in lista; nu se mai face nimic pentru ea."});
    EXPECT_TRUE(paths().empty());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(logLines(), QStringList{"earlier"});
    EXPECT_EQ(rowOf("AF001004"), -1);
}

TEST_F(UploadFixture, an_xml_found_not_valid_is_sent_only_when_the_operator_says_yes)
{
    searchAll();
    const QString question = "Eroare la validarea xml-ului: (Validare_xml_eFactApi) EROARE la validare: " +
                             QString(invalidXml) + "\rSe transmite ?";
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, invalidXml));
    answer = Prompter::Answer::No;
    press("AF001004");
    EXPECT_EQ(asked, std::vector<QString>{question});
    EXPECT_EQ(paths(), std::vector<std::string>{validationPath});
    EXPECT_EQ(logLines(), QStringList{"Validare XML - nrFact=AF001004, fisierul XML nu este valid. Err= "
                                      "(Validare_xml_eFactApi) EROARE la validare: " + QString(invalidXml)});
    EXPECT_FALSE(stored("AF001004")[2]);

    // A validation that raises asks with an empty error text; Yes sends.
    box->script().clear();
    asked.clear();
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(503, "busy"));
    box->script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, uploadXml("5003")));
    answer = Prompter::Answer::Yes;
    press("AF001004");
    EXPECT_EQ(asked, std::vector<QString>{"Eroare la validarea xml-ului: \rSe transmite ?"});
    EXPECT_EQ(paths(), (std::vector<std::string>{validationPath, uploadPath}));
    EXPECT_EQ(logLines().value(0), "Validare XML - nrFact=AF001004, err=HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(stored("AF001004")[1], "5003");
    EXPECT_TRUE(errors.empty());
}

TEST_F(UploadFixture, an_upload_that_raises_is_recorded_in_prod_only_and_the_list_refreshed)
{
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, data_incarcare, index_incarcare, stare) SELECT"
              " data_doc, tip_doc, nr_doc, '202603011200', '5001', 'nok' FROM doc WHERE nr_doc = 'AF001004'");
    searchAll();
    box->script().enqueue(Role::Api, "GET", statePath, Answer::xml(200, stateXml("nok")));
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, validXml));
    box->script().enqueue(Role::Api, "POST", uploadPath, Answer::text(503, "busy"));
    press("AF001004");
    EXPECT_EQ(logLines().value(2), "Trimitere XML - nrFact=AF001004, err=HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(stored("AF001004"), (std::vector<std::optional<std::string>>{
                                      "", std::nullopt, "HTTP/1.1 503 Service Unavailable", "nok"}));
    const size_t row = static_cast<size_t>(rowOf("AF001004"));
    EXPECT_EQ(shown(docs(), form->cxGrid1DBTableView1err_incarcare)[row], "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(shown(docs(), form->cxGrid1DBTableView1index_incarcare)[row], "");
    EXPECT_TRUE(errors.empty());

    // In "test" the failure is only logged; a 400 answer gives two lines.
    form->ComboBoxMediu->setCurrentText("test");
    box->script().clear();
    box->script().enqueue(Role::Api, "POST", "/test/FCTEL/rest/validare/FACT1", Answer::text(200, validXml));
    box->script().enqueue(Role::Api, "POST", "/test/FCTEL/rest/upload", Answer::text(503, "busy"));
    press("AF001004");
    EXPECT_EQ(logLines().value(1), "Trimitere XML - nrFact=AF001004, err=HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(stored("AF001004")[2], "HTTP/1.1 503 Service Unavailable"); // unchanged
    box->script().enqueue(Role::Api, "POST", "/test/FCTEL/rest/validare/FACT1", Answer::text(200, validXml));
    box->script().enqueue(Role::Api, "POST", "/test/FCTEL/rest/upload", Answer::text(400, "cerere"));
    press("AF001004");
    EXPECT_EQ(logLines().mid(1), (QStringList{"Trimitere XML - nrFact=AF001004, err. http, StatusCode=400",
                                              "Trimitere XML - nrFact=AF001004, content=cerere"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(UploadFixture, the_validation_button_logs_each_verdict_with_the_separator_and_a_blank_line)
{
    searchAll();
    focus("AF001004");
    form->log("earlier");
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, validXml));
    box->script().enqueue(Role::Api, "POST", validationPath, Answer::text(200, invalidXml));
    form->ButtonValidareXml->click();
    form->ButtonValidareXml->click();
    dm->glUser = "vlad"; // no token: the API variant raises
    form->ButtonValidareXml->click();
    const QString separator(56, u'-');
    EXPECT_EQ(logLines(), (QStringList{
                              "earlier",
                              "Validare XML - nrFact=AF001004, fisierul XML este valid.", separator, " ",
                              "Validare XML - nrFact=AF001004, fisierul XML nu este valid.",
                              "Err= (Validare_xml_eFactApi) EROARE la validare: " + QString(invalidXml), separator, " ",
                              "Validare XML - nrFact=AF001004, err=Userul \"vlad\", nu are drepturi de acces la "
                              "serviciul = \"eFact\" (tabela oauth2_client_serviciu_em)",
                              separator, " "}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(box->script().requests().size(), 2u);

    // The public services when the operator has no API access.
    dmProc->glUseAnafAPI = false;
    form->clearLog();
    box->script().enqueue(Role::Public, "POST", validationPath, Answer::text(200, validXml));
    form->ButtonValidareXml->click();
    EXPECT_EQ(logLines().value(0), "Validare XML - nrFact=AF001004, fisierul XML este valid.");
    ASSERT_EQ(box->script().requests(Role::Public).size(), 1u);
    EXPECT_FALSE(box->script().requests(Role::Public)[0].header("Authorization"));

    // With the list closed the key is empty: no refusal, the generator's verdict is logged.
    form->dsDoc.close();
    form->clearLog();
    form->ButtonValidareXml->click();
    EXPECT_TRUE(logLines().value(0).startsWith("Validare XML - nrFact=, err=o_gen_xml_efactura_furn: "))
        << logLines().value(0).toStdString();
    EXPECT_EQ(logLines().size(), 3);
    EXPECT_TRUE(errors.empty());
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv, {new tarvokin::testsupport::SandboxEnvironment});
}
