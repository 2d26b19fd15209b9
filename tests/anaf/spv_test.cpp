// The SPV message list, the three downloads and ListaMesajeToDs against the sandbox's scripted
// answers and a company database of the test's own.
#include "anaf_fixture.h"

#include "platform/archive/zip_reader.h"
#include "platform/db/connection.h"
#include "platform/db/database_error.h"
#include "platform/db/mem_table.h"
#include "platform/db/query.h"
#include "platform/net/http_status_error.h"
#include "sandbox/zip_writer.h"
#include "tests/support/local_zone.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

using namespace anaf_test;
using testsupport::localAt;
using testsupport::ZoneScope;

namespace {

const char *const listPath = "/prod/FCTEL/rest/listaMesajePaginatieFactura";
const char *const downloadPath = "/prod/FCTEL/rest/descarcare";

std::string zipOf(std::initializer_list<std::pair<std::string, std::string>> entries)
{
    sandbox::ZipWriter writer;
    for (const auto &[name, content] : entries)
        writer.add(name, content);
    return writer.finish();
}

Answer zipAnswer(std::string bytes)
{
    return Answer::text(200, std::move(bytes), "application/zip");
}

const std::string invoiceXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Invoice>Factur\xc4\x83</Invoice>";
const std::string signatureXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><Signature/>";

class SpvTest : public AnafTest {
protected:
    // One stored message row as text columns; nullopt when there is none.
    std::optional<std::map<std::string, std::string>> storedMessage(const std::string &id)
    {
        db::Connection connection(testsupport::pgSettings(company.name()));
        db::Query q(connection, "toate",
                    "select msg_data_creare, msg_cif, msg_index_incarcare, msg_detalii, msg_tip, msg_factura_xml,"
                    " msg_semnatura_xml, encode(msg_zip, 'hex') as zip_hex,"
                    " (data_ins_kesp is not null or err_ins_kesp is not null)::text as filed"
                    " from anaf_e_fact_msg_toate where msg_id = :id");
        q.param("id").setString(id);
        q.open();
        if (q.recordCount() == 0)
            return std::nullopt;
        std::map<std::string, std::string> row;
        for (const char *column : {"msg_data_creare", "msg_cif", "msg_index_incarcare", "msg_detalii", "msg_tip",
                                   "msg_factura_xml", "msg_semnatura_xml", "zip_hex", "filed"})
            row[column] = q.isNull(column) ? "<null>" : q.asString(column);
        return row;
    }

    int count(const std::string &table)
    {
        db::Connection connection(testsupport::pgSettings(company.name()));
        db::Query q(connection, "count", "select count(*)::integer as n from " + table);
        q.open();
        return q.asInt("n");
    }

    static std::string hex(const std::string &bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }

    void download(const std::string &urlMod, const std::string &id, const std::string &index, int &code,
                  std::string &text, std::string &err, const std::string &file = {},
                  const std::string &dataCreare = "202603291405")
    {
        proc.GetMesajToateApi(urlMod, id, index, "12345674", "Factura cu id_incarcare=" + index, "FACTURA PRIMITA",
                              dataCreare, file, code, text, err);
    }
};

TEST_F(SpvTest, list_page_sends_the_window_as_utc_seconds_and_hands_back_every_status_below_500)
{
    ZoneScope utc("UTC");
    box.script().enqueue(Role::Api, "GET", listPath, Answer::json(200, {{"mesaje", nlohmann::json::array()}}));
    box.script().enqueue(Role::Api, "GET", listPath, Answer::text(400, "{\"message\":\"cif lipsa\"}", "application/json"));
    box.script().enqueue(Role::Api, "GET", "/test/FCTEL/rest/listaMesajePaginatieFactura",
                         Answer::text(403, "refuzat"));
    int code = 0;
    std::string text, content;
    proc.GetListaMesajeCuPagApi("prod", localAt(1970, 1, 1, 0, 0, 0), localAt(2026, 3, 29, 14, 5, 7) + std::chrono::milliseconds(999),
                                "12345674", "1", code, text, content);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(content, "{\"mesaje\":[]}");
    proc.GetListaMesajeCuPagApi("prod", localAt(1969, 12, 31, 23, 59, 59), localAt(2026, 3, 29, 14, 5, 7), "12345674", "12",
                                code, text, content);
    EXPECT_EQ(code, 400);
    EXPECT_EQ(content, "{\"message\":\"cif lipsa\"}");
    proc.GetListaMesajeCuPagApi("test", localAt(2026, 1, 1, 0, 0, 0), localAt(2026, 3, 29, 14, 5, 7), "12345674", "1", code,
                                text, content);
    EXPECT_EQ(code, 403);
    EXPECT_EQ(content, "refuzat");

    const auto requests = box.script().requests(Role::Api);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rawQuery, "startTime=0000&endTime=1774793107000&cif=12345674&pagina=1");
    EXPECT_EQ(requests[1].rawQuery, "startTime=-1000&endTime=1774793107000&cif=12345674&pagina=12");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].bearerToken(), "tvk-demo-at-ana");
    EXPECT_EQ(requests[2].path, "/test/FCTEL/rest/listaMesajePaginatieFactura");
}

TEST_F(SpvTest, list_bounds_follow_the_machine_zone)
{
    std::string bucharest, berlin;
    for (auto [zone, query] : {std::pair{"Europe/Bucharest", &bucharest}, std::pair{"Europe/Berlin", &berlin}}) {
        ZoneScope scope(zone);
        box.script().clear();
        box.script().enqueue(Role::Api, "GET", listPath, Answer::json(200, nlohmann::json::object()));
        int code = 0;
        std::string text, content;
        proc.GetListaMesajeCuPagApi("prod", localAt(2026, 1, 15, 12, 0, 0), localAt(2026, 1, 16, 12, 0, 0), "1", "1", code, text,
                                    content);
        *query = box.script().requests(Role::Api).at(0).rawQuery;
    }
    EXPECT_EQ(bucharest, "startTime=1768471200000&endTime=1768557600000&cif=1&pagina=1");
    EXPECT_EQ(berlin, "startTime=1768474800000&endTime=1768561200000&cif=1&pagina=1");
}

TEST_F(SpvTest, list_answer_503_raises_and_fills_no_output)
{
    box.script().enqueue(Role::Api, "GET", listPath, Answer::text(503, "busy"));
    int code = 7;
    std::string text = "x", content = "x";
    EXPECT_THROW(proc.GetListaMesajeCuPagApi("prod", localAt(2026, 1, 1, 0, 0, 0), localAt(2026, 1, 2, 0, 0, 0), "1", "1", code,
                                             text, content),
                 net::HttpStatusError);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(content, "");
}

TEST_F(SpvTest, download_in_prod_stores_the_message_and_files_it)
{
    const std::string archive = zipOf({{"5001.xml", invoiceXml}, {"semnatura_5001.xml", signatureXml}});
    box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(archive));
    int code = 0;
    std::string text, err;
    download("prod", "3001", "5001", code, text, err);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(err, "");
    const auto row = storedMessage("3001");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->at("msg_data_creare"), "202603291405");
    EXPECT_EQ(row->at("msg_cif"), "12345674");
    EXPECT_EQ(row->at("msg_index_incarcare"), "5001");
    EXPECT_EQ(row->at("msg_detalii"), "Factura cu id_incarcare=5001");
    EXPECT_EQ(row->at("msg_tip"), "FACTURA PRIMITA");
    EXPECT_EQ(row->at("msg_factura_xml"), invoiceXml);
    EXPECT_EQ(row->at("msg_semnatura_xml"), signatureXml);
    EXPECT_EQ(row->at("zip_hex"), hex(archive));
    EXPECT_EQ(row->at("filed"), "true"); // the routine ran over it
    const auto request = box.script().requests(Role::Api).at(0);
    EXPECT_EQ(request.rawQuery, "id=3001");
    EXPECT_EQ(request.bearerToken(), "tvk-demo-at-ana");

    // The same message again is refused by the key, returned in errLaINS and not raised.
    box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(archive));
    download("prod", "3001", "5001", code, text, err);
    EXPECT_EQ(code, 200);
    EXPECT_NE(err.find("duplicate key"), std::string::npos) << err;
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), 1);
    // The shared query is usable afterwards.
    box.script().enqueue(Role::Api, "GET", downloadPath,
                         zipAnswer(zipOf({{"5002.xml", invoiceXml}, {"semnatura_5002.xml", signatureXml}})));
    download("prod", "3002", "5002", code, text, err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), 2);
}

TEST_F(SpvTest, download_answers_that_raise_or_return_without_storing)
{
    const std::string good = zipOf({{"5001.xml", invoiceXml}, {"semnatura_5001.xml", signatureXml}});
    struct Case {
        Answer answer;
        int code;
        const char *raised; // nullptr: returned
    } cases[] = {
        {Answer::text(403, "refuz"), 403, "(GetMesajToateApi) Eroare : Apelul nu a fost autorizat de catre ANAF"},
        {Answer::text(429, "prea multe"), 429,
         "(GetMesajToateApi) Eroare : S-a depasit limita maxima de 100 de apeluri pe minut, stabilita de catre ANAF. "
         "Reluati descarcarea."},
        {Answer::text(404, "nu"), 404, nullptr},
        {Answer::text(400, "{}", "application/json"), 400, nullptr},
        {Answer::json(200, {{"eroare", "Fisierul nu mai poate fi descarcat"}, {"titlu", "Descarcare mesaj"}}), 200,
         "(GetMesajToateApi) Content = {\"eroare\":\"Fisierul nu mai poate fi descarcat\",\"titlu\":\"Descarcare mesaj\"}"},
        {Answer::text(200, "{\"eroare\":\"x\"}", "application/json; charset=UTF-8"), 200,
         "(GetMesajToateApi) Content = {\"eroare\":\"x\"}"},
        {Answer::text(200, good, "application/octet-stream"), 200,
         "(GetMesajToateApi) ContentType necunoscut. ContentType= application/octet-stream"},
        {Answer::text(200, "{\"eroare\":\"x\"}", "text/plain"), 200,
         "(GetMesajToateApi) ContentType necunoscut. ContentType= text/plain"},
        {zipAnswer(zipOf({{"5001.xml", invoiceXml}, {"semnatura_5001.xml", signatureXml}, {"extra.txt", "x"}})), 200,
         "Eroare in procedura GetMesajToateApi, fisierul zip trebuie sa aiba 2 fisiere. Nr. Fisiere=3"},
        {zipAnswer(zipOf({{"5001.xml", invoiceXml}, {"semnatura_9999.xml", signatureXml}})), 200,
         "Fisierul semnatura_5001.xml nu exista in arhiva zip"},
        {zipAnswer("PK not a zip"), 200, nullptr /* any ZipError */},
        // Two entries of 40 MiB of blanks: a download of about 80 KiB that would expand to 80 MiB.
        {zipAnswer(zipOf({{"5001.xml", std::string(40u << 20, ' ')}, {"semnatura_5001.xml", std::string(40u << 20, ' ')}})),
         200,
         "Arhiva zip se extinde la mai mult de 67108864 octeti (cat poate avea, toate fisierele la un loc); nu s-a "
         "citit nimic din ea"},
    };
    for (Case &c : cases) {
        box.script().enqueue(Role::Api, "GET", downloadPath, c.answer);
        int code = 0;
        std::string text, err = "old";
        const bool notZip = c.answer.body == "PK not a zip";
        try {
            download("prod", "3001", "5001", code, text, err);
            EXPECT_TRUE(c.raised == nullptr && !notZip) << c.answer.body;
        } catch (const archive::ZipError &e) {
            if (!notZip) {
                EXPECT_STREQ(e.what(), c.raised);
            }
        } catch (const AnafError &e) {
            ASSERT_NE(c.raised, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.raised);
        }
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), 0);
}

TEST_F(SpvTest, download_reads_entries_whatever_their_letter_case_and_test_stores_nothing_but_the_file)
{
    const std::string mixed = zipOf({{"ABC7.XML", invoiceXml}, {"Semnatura_abc7.Xml", signatureXml}});
    box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(mixed));
    int code = 0;
    std::string text, err;
    download("prod", "3007", "abc7", code, text, err);
    EXPECT_EQ(err, "");
    ASSERT_TRUE(storedMessage("3007"));
    EXPECT_EQ(storedMessage("3007")->at("msg_factura_xml"), invoiceXml);

    // In "test", even an archive of one entry is only written to the file.
    const std::filesystem::path file = certificates / "mesaj.zip";
    std::ofstream(file) << "older and longer content than the archive itself, to be replaced whole";
    const std::string single = zipOf({{"only.xml", invoiceXml}});
    box.script().enqueue(Role::Api, "GET", "/test/FCTEL/rest/descarcare", zipAnswer(single));
    download("test", "3008", "5008", code, text, err, file.string());
    EXPECT_EQ(code, 200);
    EXPECT_EQ(err, "");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), single);
    EXPECT_FALSE(storedMessage("3008"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(certificates), {}), 1) << "no partial file left";

    // A path that cannot be written is refused before anything is stored.
    const std::string unwritable = (certificates / "missing-folder" / "mesaj.zip").string();
    box.script().enqueue(Role::Api, "GET", downloadPath,
                         zipAnswer(zipOf({{"5009.xml", invoiceXml}, {"semnatura_5009.xml", signatureXml}})));
    try {
        download("prod", "3009", "5009", code, text, err, unwritable);
        ADD_FAILURE() << "no refusal";
    } catch (const AnafError &e) {
        EXPECT_STREQ(e.what(), ("Fisierul " + unwritable + " nu poate fi scris").c_str());
    }
    EXPECT_FALSE(storedMessage("3009"));
}

TEST_F(SpvTest, empty_id_is_refused_after_the_token_lookup_and_before_any_request)
{
    int code = 0;
    std::string text, err;
    try {
        proc.GetMesajToateApi("test", "", "1", "", "", "", "", "", code, text, err);
        ADD_FAILURE() << "no refusal";
    } catch (const AnafError &e) {
        EXPECT_STREQ(e.what(), "Id mesaj este null (trebuie sa aveti mesaje in tabela \"Lista Mesaje\").");
    }
    dmCon.glUser = "vlad";
    try {
        proc.GetMesajApi("prod", "", "1", "", "", "", "", code, text);
        ADD_FAILURE() << "no refusal";
    } catch (const AnafError &e) {
        EXPECT_NE(std::string(e.what()).find("nu are drepturi de acces"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(box.script().requests().empty());
}

TEST_F(SpvTest, a_failing_routine_is_ignored_by_the_stored_download_and_raised_by_the_routine_only_one)
{
    // The routine refuses a creation moment of blanks; the row takes it.
    const std::string archive = zipOf({{"5001.xml", invoiceXml}, {"semnatura_5001.xml", signatureXml}});
    box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(archive));
    int code = 0;
    std::string text, err;
    download("prod", "3001", "5001", code, text, err, {}, "   ");
    EXPECT_EQ(err, "");
    ASSERT_TRUE(storedMessage("3001"));
    EXPECT_EQ(storedMessage("3001")->at("filed"), "false");

    box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(archive));
    EXPECT_THROW(proc.GetMesajApi("prod", "3002", "5001", "d", "FACTURA PRIMITA", "   ", "", code, text),
                 db::DatabaseError);
    // GetMesajApi takes no entry count and files through the routine alone.
    box.script().enqueue(Role::Api, "GET", downloadPath,
                         zipAnswer(zipOf({{"5003.xml", invoiceXml}, {"semnatura_5003.xml", signatureXml}, {"x", "y"}})));
    proc.GetMesajApi("prod", "3003", "5003", "d", "MESAJ CUMPARATOR PRIMIT", "202603291405", "", code, text);
    ASSERT_TRUE(storedMessage("3003"));
    EXPECT_EQ(storedMessage("3003")->at("filed"), "true");
}

TEST_F(SpvTest, supplier_download_stores_only_when_asked_and_returns_a_refused_row)
{
    const std::string archive = zipOf({{"5001.xml", invoiceXml}, {"semnatura_5001.xml", signatureXml}});
    int code = 0;
    std::string text, err;
    for (bool store : {false, true, true}) {
        box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(archive));
        proc.GetMesajFurnApi("prod", "3001", "5001", "12345674", "d", "FACTURA PRIMITA", "202603291405", "", store,
                             code, text, err);
    }
    EXPECT_NE(err.find("duplicate key"), std::string::npos) << err;
    EXPECT_EQ(count("anaf_e_fact_furn_msg"), 1);
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), 0);
    EXPECT_TRUE(dm.dsAnafEFactFurnMsg.isOpen());

    box.script().enqueue(Role::Api, "GET", downloadPath, zipAnswer(zipOf({{"5001.xml", invoiceXml}})));
    try {
        proc.GetMesajFurnApi("prod", "3002", "5001", "", "", "", "x", "", true, code, text, err);
        ADD_FAILURE() << "no refusal";
    } catch (const AnafError &e) {
        EXPECT_STREQ(e.what(),
                     "Eroare in procedura GetMesajFurnApi, fisierul zip trebuie sa aiba 2 fisiere. Nr. Fisiere=1");
    }
    box.script().enqueue(Role::Api, "GET", downloadPath, Answer::text(403, ""));
    try {
        proc.GetMesajFurnApi("prod", "3002", "5001", "", "", "", "x", "", true, code, text, err);
        ADD_FAILURE() << "no refusal";
    } catch (const AnafError &e) {
        EXPECT_STREQ(e.what(), "(GetMesajFurnApi) Eroare : Apelul nu a fost autorizat de catre ANAF");
    }
}

TEST_F(SpvTest, lista_mesaje_to_ds_appends_the_messages_its_filter_takes_and_raises_the_pages_errors)
{
    const std::string page = R"({"mesaje":[
        {"data_creare":"202603291405","cif":"12345674","id_solicitare":"5001","detalii":"a","tip":"FACTURA PRIMITA","id":"3001"},
        {"data_creare":"202603291406","cif":"12345674","id_solicitare":"5002","detalii":"b","tip":"FACTURA TRIMISA","id":"3002"},
        {"data_creare":"202603291407","cif":"12345674","id_solicitare":"5003","detalii":"c","tip":"ERORI FACTURA","id":"3003"}],
        "Errors":[],"numar_total_pagini":1})";
    const std::vector<std::string> fields = {"data_creare", "cif", "id_solicitare", "detalii", "tip", "id", "extra"};
    struct Case {
        const char *filter;
        int rows;
    } cases[] = {{"Furn", 1}, {"Client", 2}, {"Toate", 3}, {"furn", 0}};
    for (const Case &c : cases) {
        db::MemTable ds("ds", fields);
        proc.ListaMesajeToDs(page, c.filter, ds);
        EXPECT_EQ(ds.recordCount(), c.rows) << c.filter;
    }
    db::MemTable ds("ds", fields);
    proc.ListaMesajeToDs(page, "Client", ds);
    proc.ListaMesajeToDs(page, "Furn", ds);
    ASSERT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.valueAt(0, "id"), "3002");
    EXPECT_EQ(ds.valueAt(1, "TIP"), "ERORI FACTURA");
    EXPECT_EQ(ds.valueAt(2, "data_creare"), "202603291405");
    EXPECT_EQ(ds.valueAt(2, "extra"), "");

    struct Failure {
        std::string page;
        const char *message;
    } failures[] = {
        {R"({"eroare":"Nu exista mesaje in intervalul selectat","titlu":"Lista Mesaje"})",
         "Nu exista mesaje in intervalul selectat"},
        {R"({"Errors":[{"errorMessage":"CIF introdus= x nu este un numar"}],"mesaje":[]})",
         "CIF introdus= x nu este un numar"},
        {"[]", "(ListaMesajeToDs) Lista de mesaje nu este un obiect JSON"},
        {R"({"titlu":"x"})", "(ListaMesajeToDs) Lista de mesaje nu are membrul \"mesaje\""},
        {R"({"mesaje":[{"id":"1"}]})", "(ListaMesajeToDs) Mesajul 1 nu are membrul \"data_creare\""},
    };
    for (const Failure &f : failures) {
        db::MemTable target("ds", fields);
        try {
            proc.ListaMesajeToDs(f.page, "Toate", target);
            ADD_FAILURE() << f.page;
        } catch (const AnafError &e) {
            EXPECT_STREQ(e.what(), f.message);
        }
        EXPECT_EQ(target.recordCount(), 0);
    }
    db::MemTable narrow("ds", {"data_creare", "cif", "id_solicitare", "detalii", "tip"});
    try {
        proc.ListaMesajeToDs(page, "Toate", narrow);
        ADD_FAILURE() << "no field error";
    } catch (const db::DatabaseError &e) {
        EXPECT_STREQ(e.what(), "ds: Field 'id' not found");
    }
    EXPECT_EQ(narrow.recordCount(), 0);
}

} // namespace
