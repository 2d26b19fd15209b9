// Broken and hostile answers to an upload, and to a state query: what the client returns or raises,
// what reached the servers, and the upload record that stays. The sandbox serves the https cases;
// a raw server on loopback writes what no HTTP library would (a status line among the headers, a
// status code of ten digits, an answer that trickles in).
#include "efactura_fixture.h"

#include "tests/support/raw_http_server.h"

#include <functional>

using namespace anaf_test;
using testsupport::RawHttpServer;

namespace {

const char *const uploadPath = "/prod/FCTEL/rest/upload";
const std::string indexed = uploadXml("dateResponse=\"202612121500\" ExecutionStatus=\"0\" index_incarcare=\"5101\"");
constexpr long long cap = 256 * 1024;

// A whole answer as the raw server writes it.
std::string raw(const std::string &statusLine, const std::string &extraHeaders, const std::string &body,
                bool announceLength = true)
{
    return statusLine + "\r\n" + extraHeaders + "Content-Type: application/xml\r\n" +
           (announceLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : std::string()) +
           "Connection: close\r\n\r\n" + body;
}

Answer redirect(int status, const std::string &to)
{
    Answer a = Answer::text(status, "");
    a.headers.emplace_back("Location", to);
    return a;
}

class AnswerFaultTest : public EfacturaTest {
protected:
    RawHttpServer rawServer;
    TfProcAnaf rawProc{dmCon, rawSettings()};
    const DocKey key = doc("AF001004");
    // What every case starts from: an earlier upload that ANAF refused.
    const UploadRecord earlier{"202603011200", "4000", "", "nok", "2026-03-02 10:00:00"};

    AnswerFaultTest()
    {
        rawProc.setDataModule(dm);
        // Short enough that the trickle ends soon; the loopback answers take milliseconds.
        rawProc.RESTClientAnaf.setExchangeDeadline(2000);
        for (TfProcAnaf *client : {&proc, &rawProc})
            client->RESTClientAnaf.setMaxBodyBytes(cap);
    }

    AnafSettings rawSettings() const
    {
        AnafSettings s = settings();
        s.api = rawServer.baseUrl();
        return s;
    }

    void startFromEarlierUpload()
    {
        tarvokin::db::Connection connection(tarvokin::testsupport::pgSettings(company.name()));
        tarvokin::db::SqlStatement forget(connection, "forget", "DELETE FROM anaf_e_fact WHERE nr_doc = :nr");
        forget.param("nr").setString(key.nrDoc);
        forget.execute();
        putRecord(key, "4000", "nok");
        box.script().clear();
        rawServer.clear();
    }
};

TEST_F(AnswerFaultTest, each_broken_answer_to_an_upload_has_its_outcome_and_leaves_the_record_it_should)
{
    const std::string xml = generated(dm.o_gen_xml_efactura_furn, key);
    const std::string api = box.baseUrl(Role::Api);
    const std::string plain = box.baseUrl(Role::WorldTime);
    const std::string html = "<!DOCTYPE html>\n<html><head><title>Mentenanta</title></head>"
                             "<body><p>Serviciul este in mentenanta.</p></body></html>";
    const std::string latin2 = "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n"
                               "<header xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" dateResponse=\"202612121501\" "
                               "ExecutionStatus=\"0\" index_incarcare=\"5102\"><Errors errorMessage=\"Aten\xFEie: "
                               "c\xE2mpul \xBA" "ters\"/></header>";
    const std::string padded = std::string(indexed).insert(indexed.size() - 2, std::string(cap, ' '));

    struct Case {
        const char *name;
        std::function<void()> script;
        bool viaRawServer;
        const char *raised; // a part of the message; nullptr: the outcome is returned
        int status;         // returned
        int arrivals;       // requests that reached a server, each a POST of the invoice
        UploadRecord row;
    } cases[] = {
        {"503 carrying a header line that looks like a 200 status line",
         [&] { rawServer.enqueue({raw("HTTP/1.1 503 Service Unavailable", "HTTP/1.1 200 OK: x\r\n", indexed)}); },
         true, "HTTP/1.1 503 Service Unavailable", 0, 1, earlier},
        {"a status code of ten digits",
         [&] { rawServer.enqueue({raw("HTTP/1.1 9999999999 Huge", "", indexed)}); },
         true, "REST request failed: ", 0, 1, earlier},
        {"a status code above 599",
         [&] { rawServer.enqueue({raw("HTTP/1.1 700 Seven Hundred", "", indexed)}); },
         true, "REST request failed: the answer carries no valid status code (700)", 0, 1, earlier},
        {"a 200 carrying a header line with a status code of ten digits",
         [&] { rawServer.enqueue({raw("HTTP/1.1 200 OK", "HTTP/1.1 9999999999 X: y\r\n", indexed)}); },
         true, nullptr, 200, 1, {"202612121500", "5101", "", "nok", "2026-03-02 10:00:00"}},
        {"302 to the same host: posted again with the invoice",
         [&] {
             box.script().enqueue(Role::Api, "POST", uploadPath, redirect(302, api + "/moved/upload?standard=UBL"));
             box.script().enqueue(Role::Api, "POST", "/moved/upload", Answer::xml(200, indexed));
         },
         false, nullptr, 200, 2, {"202612121500", "5101", "", "nok", "2026-03-02 10:00:00"}},
        {"307 to the same host: posted again with the invoice",
         [&] {
             box.script().enqueue(Role::Api, "POST", uploadPath, redirect(307, "/moved/upload?standard=UBL"));
             box.script().enqueue(Role::Api, "POST", "/moved/upload", Answer::xml(200, indexed));
         },
         false, nullptr, 200, 2, {"202612121500", "5101", "", "nok", "2026-03-02 10:00:00"}},
        {"302 from https to http",
         [&] { box.script().enqueue(Role::Api, "POST", uploadPath, redirect(302, plain + uploadPath)); },
         false, "redirects are followed only from https to https", 0, 1, earlier},
        {"307 from https to http",
         [&] { box.script().enqueue(Role::Api, "POST", uploadPath, redirect(307, plain + uploadPath)); },
         false, "redirects are followed only from https to https", 0, 1, earlier},
        {"ISO-8859-2 XML whose content type names no charset",
         [&] { box.script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, latin2)); },
         false, nullptr, 200, 1, {"202612121501", "5102", "Atenţie: câmpul şters", "nok", "2026-03-02 10:00:00"}},
        {"400 with a Latin-1 reason phrase and body, and no charset",
         [&] {
             Answer bad = Answer::text(400, "Cerere invalid\xE3: c\xE2mp lips\xE3", "text/plain");
             bad.statusText = "Cerere gre\xBAit\xE3";
             box.script().enqueue(Role::Api, "POST", uploadPath, bad);
         },
         false, nullptr, 400, 1,
         {"", std::nullopt,
          "errHttpAnaf: StatusCode=400, StatusText=Cerere gre\uFFFDit\uFFFD, content=Cerere invalid\uFFFD: c\uFFFDmp lips\uFFFD",
          "nok", "2026-03-02 10:00:00"}},
        {"an answer that trickles in past the deadline",
         [&] {
             rawServer.enqueue({raw("HTTP/1.1 200 OK", "", indexed + std::string(1000, ' ')), 1,
                                std::chrono::milliseconds(100)});
         },
         true, "deadline of 2000 ms", 0, 1, earlier},
        {"a body past the cap, announced",
         [&] { box.script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, padded)); },
         false, "larger than 262144 bytes", 0, 1, earlier},
        {"a body past the cap, not announced",
         [&] { rawServer.enqueue({raw("HTTP/1.1 200 OK", "", padded, false)}); },
         true, "larger than 262144 bytes", 0, 1, earlier},
        {"a token holding CR and LF",
         [&] {
             company.run("UPDATE oauth2_client SET at = E'tvk-demo-at-ana\\r\\nX-Injected: 1' WHERE at = 'tvk-demo-at-ana'");
             box.script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, indexed));
         },
         false, "the header \"Authorization\" holds a line break", 0, 0, earlier},
        {"a well-formed HTML page with 200",
         [&] { box.script().enqueue(Role::Api, "POST", uploadPath, Answer::text(200, html, "text/html; charset=utf-8")); },
         false,
         "(Upload_eFactApi) Eroare : raspunsul primit nu este raspunsul ANAF (elementul radacina este \"html\" din "
         "spatiul de nume \"\", nu \"header\" din \"mfp:anaf:dgti:spv:respUploadFisier:v1\"); Content-Type: \"text/html; "
         "charset=utf-8\", inceputul continutului: \"<!DOCTYPE html> <html><head><title>Mentenanta</title>",
         0, 1, earlier},
        {"a JSON body with 200",
         [&] {
             box.script().enqueue(Role::Api, "POST", uploadPath,
                                  Answer::text(200, "{\"eroare\":\"Serviciu indisponibil\",\"titlu\":\"Upload\"}",
                                               "application/json"));
         },
         false, "Content-Type: \"application/json\", inceputul continutului: \"{\"eroare\":\"Serviciu indisponibil\"",
         0, 1, earlier},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startFromEarlierUpload();
        c.script();
        int code = 0;
        std::string text, content;
        std::string raised;
        try {
            (c.viaRawServer ? rawProc : proc)
                .Upload_eFactApi("prod", "12345674", key.dataDoc, key.tipDoc, key.nrDoc, false, true, "Quenlibar", code,
                                 text, content);
        } catch (const std::exception &e) {
            raised = e.what();
        }
        company.run("UPDATE oauth2_client SET at = 'tvk-demo-at-ana' WHERE at LIKE 'tvk-demo-at-ana%'");

        if (c.raised) {
            EXPECT_NE(raised.find(c.raised), std::string::npos) << raised;
        } else {
            EXPECT_EQ(raised, "");
            EXPECT_EQ(code, c.status);
        }
        std::vector<std::pair<std::string, std::string>> arrived;
        for (const auto &r : box.script().requests())
            arrived.emplace_back(r.method, r.body);
        for (const auto &r : rawServer.requests())
            arrived.emplace_back(r.method, r.body);
        EXPECT_EQ(arrived.size(), static_cast<std::size_t>(c.arrivals));
        for (const auto &[method, body] : arrived) {
            EXPECT_EQ(method, "POST");
            EXPECT_EQ(body, xml);
        }

        const auto row = record(key);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->dataIncarcare, c.row.dataIncarcare);
        EXPECT_EQ(row->indexIncarcare, c.row.indexIncarcare);
        EXPECT_EQ(row->errIncarcare, c.row.errIncarcare);
        EXPECT_EQ(row->stare, c.row.stare);
        EXPECT_EQ(row->dataStare, c.row.dataStare);
    }
}

TEST_F(AnswerFaultTest, a_state_answer_that_is_not_anafs_leaves_the_state_as_it_was)
{
    const std::pair<Answer, const char *> answers[] = {
        {Answer::text(200, "<html><body>Access denied</body></html>", "text/html"),
         "elementul radacina este \"html\""},
        {Answer::text(200, "{\"stare\":\"ok\"}", "application/json"), "nu este XML bine format"},
        // ANAF's answer element, but of the upload.
        {Answer::xml(200, uploadXml("stare=\"ok\"")), "din \"mfp:anaf:dgti:efactura:stareMesajFactura:v1\""},
    };
    for (const auto &[answer, fault] : answers) {
        startFromEarlierUpload();
        box.script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", answer);
        int code = 0;
        std::string text, content;
        try {
            proc.GetStare_eFactApi("prod", key.dataDoc, key.tipDoc, key.nrDoc, code, text, content);
            ADD_FAILURE() << "no refusal for " << answer.body;
        } catch (const AnafError &e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("(GetStare_eFactApi) Eroare : raspunsul primit nu este "
                                                          "raspunsul ANAF ("))
                << e.what();
            EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
        }
        EXPECT_EQ(record(key)->stare, "nok") << answer.body;
    }
}

} // namespace
