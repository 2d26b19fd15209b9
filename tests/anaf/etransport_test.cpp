// The e-Transport operations: declarations generated in the company database, sent to the sandbox
// (authenticated API or public e-Transport host) and recorded as action rows.
#include "anaf_fixture.h"

#include "platform/db/connection.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/net/http_status_error.h"
#include "sandbox/realistic_state.h"

#include <functional>
#include <map>

using namespace anaf_test;

namespace {

const char *const uploadPath = "/prod/ETRANSPORT/ws/v1/upload/ETRANSP/12345674/2";
const char *const priorCand = "2026-01-01 08:00:00";

// One anaf_e_transp_actiuni row, a null column missing from the map.
using Row = std::map<std::string, std::string>;

class ETransport : public AnafTest {
protected:
    Date dataDoc{};
    std::string tipDoc, nrDoc;
    int code = -1;
    std::string text, content;

    ETransport() { dm.glUseAnafAPI = true; }

    void SetUp() override
    {
        AnafTest::SetUp();
        db::Connection connection(testsupport::pgSettings(company.name()));
        db::Query q(connection, "doc",
                    "select data_doc, tip_doc, nr_doc from doc where partener = 'Agro & Co SRL' order by 1, 3 limit 1");
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        dataDoc = q.asDate("data_doc");
        tipDoc = q.asString("tip_doc");
        nrDoc = q.asString("nr_doc");
    }

    // Binds the transport's key to :data_doc, :tip_doc, :nr_doc and :scv.
    template <typename Statement>
    void bindKey(Statement &statement, int scv) const
    {
        statement.param("data_doc").setDate(dataDoc);
        statement.param("tip_doc").setString(tipDoc);
        statement.param("nr_doc").setString(nrDoc);
        statement.param("scv").setInt(scv);
    }

    // The action rows of a transport, oldest first.
    std::vector<Row> rows(int scv)
    {
        db::Connection connection(testsupport::pgSettings(company.name()));
        db::Query q(connection, "rows",
                    "select actiune, uit, index_incarcare, xml_e_transp, err_incarcare, data_incarcare::text as "
                    "data_incarcare, stare, err_stare, data_stare::text as data_stare, nr_auto, nr_remorca_1, "
                    "nr_remorca_2, data_modif_vehicul::text as data_modif_vehicul, obs_modif_vehicul, cand::text as cand"
                    " from anaf_e_transp_actiuni where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc"
                    " and scv = :scv order by cand");
        bindKey(q, scv);
        q.open();
        std::vector<Row> result;
        for (int r = 0; r < q.recordCount(); ++r) {
            q.moveTo(r);
            Row row;
            for (const auto &field : q.fields())
                if (!q.isNull(field.name))
                    row[field.name] = q.asString(field.name);
            result.push_back(row);
        }
        return result;
    }

    // A transport that already has a UIT in force, as an earlier accepted notification left it.
    void notified(int scv, const std::string &uit)
    {
        db::Connection connection(testsupport::pgSettings(company.name()));
        db::SqlStatement insert(connection, "notified",
                                "INSERT INTO anaf_e_transp_actiuni (data_doc, tip_doc, nr_doc, scv, cand, actiune, uit)"
                                " VALUES (:data_doc, :tip_doc, :nr_doc, :scv, CAST(:cand AS timestamp), 'notificare', :uit)");
        bindKey(insert, scv);
        insert.param("cand").setString(priorCand);
        insert.param("uit").setString(uit);
        insert.execute();
    }
};

enum class Op { Upload, Sterge, Confirmare, ModifVehicul };

} // namespace

TEST_F(ETransport, each_upload_records_one_action_row_accepted_or_refused)
{
    const std::string errors =
        R"([{"errorMessage":"Linia 1: \"cod\"\ttarifar \\ gre\u0219it\u0001 / ok"},{"errorMessage":"x"}])";
    // Compact, with only the quote, the backslash and the usual control characters escaped.
    const std::string errorsText = std::string(R"([{"errorMessage":"Linia 1: \"cod\"\ttarifar \\ greșit)") + "\x01" +
                                   R"( / ok"},{"errorMessage":"x"}])";
    const std::string accepted = R"({"dateResponse":"202403151045","ExecutionStatus":0,"index_incarcare":5001})";
    const std::string acceptedUit =
        R"({"dateResponse":"202403151045","ExecutionStatus":0,"index_incarcare":"5002","UIT":"UITNOU"})";
    const std::string refused = R"({"dateResponse":"202403151045","ExecutionStatus":1,"Errors":)" + errors + "}";
    auto status = [](const char *value) {
        return std::string(R"({"dateResponse":"202403151045","ExecutionStatus":)") + value +
               R"(,"index_incarcare":"7"})";
    };
    struct Case {
        const char *what;
        Op op;
        std::string pUIT, answer;
        Row expected; // besides data_doc and the rest of the key
    } cases[] = {
        {"notification with a UIT", Op::Upload, "VECHI", acceptedUit,
         {{"actiune", "notificare"}, {"uit", "UITNOU"}, {"index_incarcare", "5002"}}},
        {"correction", Op::Upload, "", accepted, {{"actiune", "corectie"}, {"uit", ""}, {"index_incarcare", "5001"}}},
        {"refused notification", Op::Upload, "", refused,
         {{"actiune", "eroare notificare"}, {"err_incarcare", "eroare transmitere XML - notificare: " + errorsText}}},
        {"refused correction", Op::Upload, "U1", refused,
         {{"actiune", "eroare corectie"}, {"uit", "U1"}, {"err_incarcare", "eroare transmitere XML - corectie: " + errorsText}}},
        {"status as text 0", Op::Upload, "U1", status("\"0\""),
         {{"actiune", "corectie"}, {"uit", "U1"}, {"index_incarcare", "7"}}},
        {"status 00", Op::Upload, "U1", status("\"00\""),
         {{"actiune", "eroare corectie"}, {"uit", "U1"}, {"err_incarcare", "eroare transmitere XML - corectie: "}}},
        {"status with a blank", Op::Upload, "U1", status("\" 0\""),
         {{"actiune", "eroare corectie"}, {"uit", "U1"}, {"err_incarcare", "eroare transmitere XML - corectie: "}}},
        {"deletion", Op::Sterge, "U1", accepted, {{"actiune", "stergere"}, {"index_incarcare", "5001"}}},
        {"refused deletion", Op::Sterge, "U1", refused,
         {{"actiune", "eroare stergere"}, {"uit", "U1"}, {"err_incarcare", "eroare transmitere XML - stergere: " + errorsText}}},
        {"confirmation", Op::Confirmare, "U1", acceptedUit,
         {{"actiune", "confirmare"}, {"uit", "U1"}, {"index_incarcare", "5002"}}},
        {"refused confirmation", Op::Confirmare, "U1", refused,
         {{"actiune", "eroare confirmare"}, {"uit", "U1"},
          {"err_incarcare", "eroare transmitere XML - confirmare: " + errorsText}}},
        {"vehicle change", Op::ModifVehicul, "U1", accepted,
         {{"actiune", "modifVehicul"}, {"uit", "U1"}, {"index_incarcare", "5001"}, {"nr_auto", "CJ 10 ABC"},
          {"nr_remorca_1", "CJ 11 REM"}, {"nr_remorca_2", ""}, {"data_modif_vehicul", "2024-05-05 14:03:09"},
          {"obs_modif_vehicul", "pana motor"}}},
        {"refused vehicle change", Op::ModifVehicul, "U1", refused,
         {{"actiune", "eroare modifVehicul"}, {"uit", "U1"},
          {"err_incarcare", "eroare transmitere XML - modifVehicul: " + errorsText}}},
    };
    const DateTime changed = makeDateTime(Date{std::chrono::year(2024), std::chrono::month(5), std::chrono::day(5)}, 14, 3, 9);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        company.run("DELETE FROM anaf_e_transp_actiuni");
        notified(1, "UITVECHI");
        box.script().clear();
        box.script().enqueue(Role::Api, "POST", uploadPath, jsonAnswer(200, c.answer));
        code = -1;
        switch (c.op) {
        case Op::Upload:
            proc.Upload_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, c.pUIT, code, text, content);
            break;
        case Op::Sterge:
            proc.StergeNotif_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, now(), c.pUIT, code, text, content);
            break;
        case Op::Confirmare:
            proc.Confirmare_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, c.pUIT, code, text, content);
            break;
        case Op::ModifVehicul:
            proc.ModifVehicul_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, c.pUIT, changed, "CJ 10 ABC",
                                         "CJ 11 REM", "", "pana motor", "D", code, text, content);
            break;
        }
        EXPECT_EQ(code, 200);
        EXPECT_EQ(content, c.answer);
        const auto sent = box.script().requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bearerToken(), "tvk-demo-at-ana");
        EXPECT_EQ(sent[0].header("Content-Type"), "application/xml");
        EXPECT_EQ(sent[0].rawQuery, "");

        const auto all = rows(1);
        ASSERT_EQ(all.size(), 2u);
        Row row = all[1];
        EXPECT_FALSE(row["cand"].empty()); // the table's default
        EXPECT_EQ(row["data_incarcare"], "2024-03-15 10:45:00");
        const bool wasAccepted = row["actiune"].rfind("eroare", 0) != 0;
        EXPECT_EQ(row.count("xml_e_transp") ? row["xml_e_transp"] : "(null)", wasAccepted ? sent[0].body : "(null)");
        for (const char *dropped : {"cand", "data_incarcare", "xml_e_transp"})
            row.erase(dropped);
        EXPECT_EQ(row, c.expected);
        if (c.op == Op::ModifVehicul) {
            EXPECT_NE(sent[0].body.find("dataModificare=\"2024-05-05T14:03:09\""), std::string::npos) << sent[0].body;
        }
    }
}

TEST_F(ETransport, answers_that_are_not_a_readable_200_record_nothing)
{
    const std::string ok = R"({"dateResponse":"202403151045","ExecutionStatus":0,"index_incarcare":"1"})";
    struct Case {
        const char *what;
        Answer answer;
        std::string message; // empty: returned without an exception
    } cases[] = {
        {"401", jsonAnswer(401, R"({"error":"invalid_token"})"), ""},
        {"403", Answer::text(403, "Forbidden"), ""},
        {"429", Answer::text(429, "Too many"), ""},
        {"400", Answer::text(400, "bad"), ""},
        {"not JSON", Answer::text(200, "<html>Mentenanta</html>", "text/html"), "(Upload_eTransp) Eroare la parsare Json"},
        {"JSON array", jsonAnswer(200, "[1]"), "(Upload_eTransp) Eroare : raspunsul JSON nu este un obiect"},
        {"short date", jsonAnswer(200, R"({"dateResponse":"2024031510","ExecutionStatus":0})"),
         "\"2024031510\" nu este o data ANAF (aaaallzzhhmm)"},
        {"30 February", jsonAnswer(200, R"({"dateResponse":"202402301045","ExecutionStatus":0})"),
         "\"202402301045\" nu este o data ANAF (aaaallzzhhmm)"},
        {"no date", jsonAnswer(200, R"({"ExecutionStatus":0})"), "\"\" nu este o data ANAF (aaaallzzhhmm)"},
        {"status as an array", jsonAnswer(200, R"({"dateResponse":"202403151045","ExecutionStatus":[0]})"),
         "(Upload_eTransp) Eroare : membrul \"ExecutionStatus\" din raspunsul JSON nu este un text"},
        {"index as an object",
         jsonAnswer(200, R"({"dateResponse":"202403151045","ExecutionStatus":0,"index_incarcare":{"i":1}})"),
         "(Upload_eTransp) Eroare : membrul \"index_incarcare\" din raspunsul JSON nu este un text"},
        {"nested past the bound", jsonAnswer(200, R"({"dateResponse":"202403151045","Errors":)" +
                                                      std::string(300, '[') + std::string(300, ']') + "}"),
         "(Upload_eTransp) Eroare la parsare Json"},
        {"503", Answer::text(503, "busy"), "HTTP/1.1 503 Service Unavailable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box.script().enqueue(Role::Api, "POST", uploadPath, c.answer);
        code = -1;
        text = content = "left over";
        const std::string message =
            failure([&] { proc.Upload_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, "", code, text, content); });
        EXPECT_EQ(message, c.message);
        if (c.answer.status < 500) {
            EXPECT_EQ(code, c.answer.status);
            EXPECT_EQ(content, c.answer.body);
        }
        EXPECT_TRUE(rows(1).empty());
    }
    // The deletion names itself, and a generator that fails sends nothing.
    notified(2, "U2");
    box.script().clear();
    box.script().enqueue(Role::Api, "POST", uploadPath, Answer::text(200, "nu"));
    EXPECT_EQ(failure([&] { proc.StergeNotif_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 2, now(), "U2", code,
                                                         text, content); }),
              "(StergeNotif_eTranspApi) Eroare la parsare Json");
    box.script().clear();
    EXPECT_NE(failure([&] { proc.Confirmare_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 3, "", code, text,
                                                        content); }),
              "");
    EXPECT_TRUE(box.script().requests().empty());
    EXPECT_EQ(rows(2).size(), 1u);

    // What the action row cannot hold is refused before ANAF could accept it.
    const std::string longObs(201, 'o');
    const std::string prefix = ") Eroare : tip_doc are cel mult 7 caractere si nr_doc cel mult 15; nu s-a transmis nimic";
    struct Refusal {
        std::function<void()> call;
        std::string message;
    } refusals[] = {
        {[&] { proc.Upload_eTranspApi("prod", "12345674", dataDoc, "FactFI12", nrDoc, 1, "", code, text, content); },
         "(Upload_eTransp" + prefix},
        {[&] { proc.ModifVehicul_eTranspApi("prod", "12345674", dataDoc, tipDoc, "1234567890123456", 1, "U1", now(),
                                            "B 1 X", "", "", "", "", code, text, content); },
         "(ModifVehicul_eTranspApi" + prefix},
        {[&] { proc.ModifVehicul_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, "U1", now(), "B 1 X", "", "",
                                            longObs, "", code, text, content); },
         "(ModifVehicul_eTranspApi) Eroare : observatiile au cel mult 200 de caractere; nu s-a transmis nimic"},
    };
    for (const Refusal &r : refusals)
        EXPECT_EQ(failure(r.call), r.message);
    EXPECT_TRUE(box.script().requests().empty());
    // Two hundred characters of two bytes each still fit.
    std::string obs;
    for (int i = 0; i < 200; ++i)
        obs += "\xC8\x99";
    box.script().enqueue(Role::Api, "POST", uploadPath, jsonAnswer(200, ok));
    proc.ModifVehicul_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, "U1", now(), "B 1 X", "", "", obs, "",
                                 code, text, content);
    ASSERT_EQ(rows(1).size(), 1u);
    EXPECT_EQ(rows(1)[0]["obs_modif_vehicul"], obs);

    // An operator without an OAuth2 client for e-Transport: refused before anything is sent.
    box.script().clear();
    dmCon.glUser = "ion";
    EXPECT_EQ(failure([&] { proc.Upload_eTranspApi("prod", "12345674", dataDoc, tipDoc, nrDoc, 1, "", code, text, content); }),
              "Userul \"ion\", nu are drepturi de acces la serviciul = \"eTransp\" (tabela oauth2_client_serviciu_em)");
    EXPECT_TRUE(box.script().requests().empty());
}

TEST_F(ETransport, against_the_sandbox_uploads_are_recorded_and_the_state_and_list_follow_them)
{
    box.setMode(Mode::Realistic);
    box.state().setProcessingDelay(std::chrono::milliseconds(0));
    std::filesystem::copy_file(box.pki().client("ana").pkcs12File, certificates / "ana.p12");

    struct Case {
        const char *what;
        bool api;
        const char *cif;
        int scv;
        const char *action;
    } cases[] = {
        {"api with the token", true, "12345674", 3, "notificare"},
        {"public host with the certificate", false, "12345674", 4, "notificare"},
        {"another company's CIF", true, "24681350", 5, "eroare notificare"},
        {"test environment", false, "12345674", 6, "notificare"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box.script().clear();
        dm.glUseAnafAPI = c.api;
        const std::string urlMod = std::string(c.what) == "test environment" ? "test" : "prod";
        proc.Upload_eTranspApi(urlMod, c.cif, dataDoc, tipDoc, nrDoc, c.scv, "", code, text, content);
        ASSERT_EQ(code, 200) << content;
        const auto sent = box.script().requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].role, c.api ? Role::Api : Role::Etransport);
        EXPECT_EQ(sent[0].path, "/" + urlMod + "/ETRANSPORT/ws/v1/upload/ETRANSP/" + c.cif + "/2");
        EXPECT_EQ(sent[0].header("Authorization").has_value(), c.api);
        const auto recorded = rows(c.scv);
        ASSERT_EQ(recorded.size(), 1u);
        Row row = recorded[0];
        EXPECT_EQ(row["actiune"], c.action);
        if (std::string(c.action) == "notificare") {
            EXPECT_EQ(row["uit"].size(), 16u);
            EXPECT_EQ(row["index_incarcare"].size(), 10u);
        } else {
            EXPECT_EQ(row["err_incarcare"],
                      R"(eroare transmitere XML - notificare: [{"errorMessage":"Nu aveti drept in SPV pentru CIF=24681350"}])");
            continue;
        }

        // The state query finds the row by its key and cand.
        const DateTime cand = parseIsoDateTime(row["cand"]);
        proc.GetStare_eTranspApi(urlMod, row["index_incarcare"], dataDoc, tipDoc, nrDoc, c.scv, cand, code, text, content);
        EXPECT_EQ(code, 200);
        row = rows(c.scv)[0];
        EXPECT_EQ(row["stare"], "ok");
        EXPECT_EQ(row["err_stare"], "");
        EXPECT_FALSE(row["data_stare"].empty());
    }

    dm.glUseAnafAPI = true;
    proc.GetListaMesaje_eTranspApi("prod", "5", "12345674", code, text, content);
    EXPECT_EQ(code, 200);
    db::MemTable ds("ds", {"mesaje"});
    proc.ListaMesajeToDs_eTransp(content, ds);
    ASSERT_EQ(ds.recordCount(), 2); // the two accepted "prod" notifications
    for (int r = 0; r < ds.recordCount(); ++r)
        EXPECT_EQ(ds.valueAt(r, "mesaje").rfind(R"({"tip":"NOT","stare":"OK","uit":")", 0), 0u) << ds.valueAt(r, "mesaje");

    proc.GetListaMesaje_eTranspApi("prod", "61", "12345674", code, text, content);
    EXPECT_EQ(failure([&] { proc.ListaMesajeToDs_eTransp(content, ds); }), "Numarul de zile trebuie sa fie intre 1 si 60");
    EXPECT_EQ(ds.recordCount(), 2);
}

TEST_F(ETransport, a_state_answer_writes_its_state_errors_and_date_into_the_matching_row)
{
    notified(1, "U1");
    company.run("UPDATE anaf_e_transp_actiuni SET err_stare = 'vechi', stare = 'vechi'");
    const DateTime cand = parseIsoDateTime(priorCand);
    struct Case {
        const char *what;
        std::string answer;
        DateTime cand;
        Row expected; // stare, err_stare, data_stare
    } cases[] = {
        {"nok", R"({"stare":"nok","dateResponse":"202403151045","ExecutionStatus":1,"Errors":[{"errorMessage":"UIT ă"}]})",
         cand, {{"stare", "nok"}, {"err_stare", R"([{"errorMessage":"UIT ă"}])"}, {"data_stare", "2024-03-15 10:45:00"}}},
        {"ok", R"({"stare":"ok","dateResponse":"202403161046","ExecutionStatus":0,"Errors":[{"errorMessage":"x"}]})", cand,
         {{"stare", "ok"}, {"err_stare", ""}, {"data_stare", "2024-03-16 10:46:00"}}},
        {"another cand", R"({"stare":"in prelucrare","dateResponse":"202403171047","ExecutionStatus":0})",
         cand + std::chrono::seconds(1), {{"stare", "ok"}, {"err_stare", ""}, {"data_stare", "2024-03-16 10:46:00"}}},
        {"processing", R"({"stare":"in prelucrare","dateResponse":"202403171047","ExecutionStatus":0})", cand,
         {{"stare", "in prelucrare"}, {"err_stare", ""}, {"data_stare", "2024-03-17 10:47:00"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box.script().clear();
        box.script().enqueue(Role::Api, "GET", "/prod/ETRANSPORT/ws/v1/stareMesaj/5001", jsonAnswer(200, c.answer));
        proc.GetStare_eTranspApi("prod", "5001", dataDoc, tipDoc, nrDoc, 1, c.cand, code, text, content);
        EXPECT_EQ(code, 200);
        Row row = rows(1)[0];
        EXPECT_EQ((Row{{"stare", row["stare"]}, {"err_stare", row["err_stare"]}, {"data_stare", row["data_stare"]}}),
                  c.expected);
    }

    // Nothing is written from a refusal or from an answer that cannot be read.
    box.script().clear();
    box.script().enqueue(Role::Api, "GET", "/prod/ETRANSPORT/ws/v1/stareMesaj/5001", Answer::text(404, "nu"));
    proc.GetStare_eTranspApi("prod", "5001", dataDoc, tipDoc, nrDoc, 1, cand, code, text, content);
    EXPECT_EQ(code, 404);
    box.script().enqueue(Role::Api, "GET", "/prod/ETRANSPORT/ws/v1/stareMesaj/5001", Answer::text(200, "nu"));
    EXPECT_EQ(failure([&] { proc.GetStare_eTranspApi("prod", "5001", dataDoc, tipDoc, nrDoc, 1, cand, code, text, content); }),
              "(PreluareStare_eTransApi) Eroare la parsare Json");
    box.script().enqueue(Role::Api, "GET", "/prod/ETRANSPORT/ws/v1/stareMesaj/5001",
                         jsonAnswer(200, R"({"stare":false,"dateResponse":"202403151045"})"));
    EXPECT_EQ(failure([&] { proc.GetStare_eTranspApi("prod", "5001", dataDoc, tipDoc, nrDoc, 1, cand, code, text, content); }),
              "(PreluareStare_eTransApi) Eroare : membrul \"stare\" din raspunsul JSON nu este un text");
    EXPECT_EQ(rows(1)[0]["stare"], "in prelucrare");

    // An index is one segment of the path: it cannot add a query or climb the tree.
    box.script().clear();
    proc.GetStare_eTranspApi("prod", "1/../x?y=1", dataDoc, tipDoc, nrDoc, 1, cand, code, text, content);
    const auto sent = box.script().requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rawQuery, "");
    EXPECT_EQ(sent[0].path, "/prod/ETRANSPORT/ws/v1/stareMesaj/1/../x?y=1");
}

TEST_F(ETransport, the_list_loader_keeps_one_row_per_message_or_what_it_held)
{
    struct Case {
        const char *what;
        std::string list;
        std::vector<std::string> rows; // after loading into a table that held "old"
        std::string message;
    } cases[] = {
        {"two messages", R"({"mesaje":[{"uit":"A","nr":1},{"uit":"B\"ș"}],"ExecutionStatus":0})",
         {R"({"uit":"A","nr":1})", R"({"uit":"B\"ș"})"}, ""},
        {"empty errors", R"({"Errors":[],"mesaje":["text"]})", {R"("text")"}, ""},
        {"no messages", R"({"mesaje":[]})", {"old"}, ""},
        {"an error", R"({"Errors":[{"errorMessage":"Nu exista mesaje in ultimele 5 zile"},{"errorMessage":"b"}],"mesaje":[1]})",
         {"old"}, "Nu exista mesaje in ultimele 5 zile"},
        {"not JSON", "Request Rejected", {"old"}, "(ListaMesajeToDs_eTransp) Eroare la parsare Json"},
        {"errors not a list", R"({"Errors":"x","mesaje":[]})", {"old"},
         "(ListaMesajeToDs_eTransp) Eroare : \"Errors\" nu este un vector in lista de mesaje"},
        {"no list", R"({"ExecutionStatus":0})", {"old"},
         "(ListaMesajeToDs_eTransp) Eroare : \"mesaje\" nu este un vector in lista de mesaje"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::MemTable ds("ds", {"id", "mesaje"});
        ds.open();
        ds.append();
        ds.setString("mesaje", "old");
        ds.post();
        EXPECT_EQ(failure([&] { proc.ListaMesajeToDs_eTransp(c.list, ds); }), c.message);
        std::vector<std::string> held;
        for (int r = 0; r < ds.recordCount(); ++r)
            held.push_back(ds.valueAt(r, "mesaje"));
        EXPECT_EQ(held, c.rows);
    }
    db::MemTable other("other", {"text"});
    EXPECT_NE(failure([&] { proc.ListaMesajeToDs_eTransp(R"({"mesaje":[1]})", other); }), "");
}

TEST_F(ETransport, anafs_response_date_reads_twelve_characters)
{
    using namespace std::chrono;
    const Date march15{year(2024), month(3), day(15)};
    struct Case {
        const char *text;
        std::optional<DateTime> expected;
    } cases[] = {
        {"202403151045", makeDateTime(march15, 10, 45)},
        {"202403151045 and more", makeDateTime(march15, 10, 45)},
        {"20240315104", makeDateTime(march15, 10, 4)},
        {"0001010100000", makeDateTime(Date{year(1), month(1), day(1)}, 0, 0)},
        {"2024031510", std::nullopt},
        {"", std::nullopt},
        {"202413151045", std::nullopt},
        {"202402301045", std::nullopt},
        {"202403152445", std::nullopt},
        {"202403151060", std::nullopt},
        {"000003151045", std::nullopt},
        {"2024-3151045", std::nullopt},
        {"20240315 045", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (c.expected)
            EXPECT_EQ(TfProcAnaf::DateResposeToDate(c.text), *c.expected);
        else
            EXPECT_THROW(TfProcAnaf::DateResposeToDate(c.text), DateFormatError);
    }
}
