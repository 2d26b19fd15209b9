// GetStare_eFactApi and Anaf_eFact_upsert: the upload record and ANAF's state answers.
#include "efactura_fixture.h"

#include "platform/net/http_status_error.h"

using namespace anaf_test;

namespace {

const char *const statePath = "/prod/FCTEL/rest/stareMesaj";

std::string stateXml(const std::string &inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\" " +
           inside;
}

TEST_F(EfacturaTest, state_query_refuses_a_document_without_a_record_or_without_an_index_and_sends_nothing)
{
    const DocKey unsent = doc("AF001001");
    const DocKey noIndex = doc("AF001002");
    putRecord(noIndex, nullptr, "nok");
    struct Case {
        DocKey key;
        const char *message;
    } cases[] = {
        {unsent, "(GetStare_eFactApi) Factura netransmisa la ANAF. "},
        {noIndex, "(GetStare_eFactApi) IndexIncarcare este necompletat."},
    };
    for (const Case &c : cases) {
        int code = 7;
        std::string text = "old", content = "old";
        try {
            proc.GetStare_eFactApi("prod", c.key.dataDoc, c.key.tipDoc, c.key.nrDoc, code, text, content);
            ADD_FAILURE() << "no refusal for " << c.key.nrDoc;
        } catch (const AnafError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(code, 7);
        EXPECT_EQ(text, "");
        EXPECT_EQ(content, "");
    }
    EXPECT_TRUE(box.script().requests().empty());
    EXPECT_FALSE(record(unsent));
}

TEST_F(EfacturaTest, state_answer_200_in_prod_stores_the_state_else_the_errors_message_else_nothing)
{
    const DocKey key = doc("AF001004");
    struct Case {
        const char *body, *stored;
    } cases[] = {
        {"stare=\"ok\" id_descarcare=\"3001\"/>", "ok"},
        {"stare=\"in prelucrare\"/>", "in prelucrare"},
        {"><Errors errorMessage=\"Nu exista factura cu id_incarcare= 5001\"/></header>",
         "Nu exista factura cu id_incarcare= 5001"},
        {"stare=\"\"><Errors errorMessage=\" a &amp; b \"/></header>", " a & b "},
        {"/>", ""},
    };
    putRecord(key, "5001", "nok");
    for (const Case &c : cases) {
        box.script().enqueue(Role::Api, "GET", statePath, Answer::xml(200, stateXml(c.body)));
        int code = 0;
        std::string text, content;
        proc.GetStare_eFactApi("prod", key.dataDoc, key.tipDoc, key.nrDoc, code, text, content);
        EXPECT_EQ(code, 200);
        EXPECT_EQ(text, "OK");
        EXPECT_EQ(content, stateXml(c.body));
        auto row = record(key);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->stare, c.stored) << c.body;
        // Only the state changes.
        EXPECT_EQ(row->indexIncarcare, "5001");
        EXPECT_EQ(row->dataIncarcare, "202603011200");
        EXPECT_EQ(row->errIncarcare, "");
        EXPECT_EQ(row->dataStare, "2026-03-02 10:00:00");
    }
    const auto requests = box.script().requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].rawQuery, "id_incarcare=5001");
    EXPECT_EQ(requests[0].header("Accept"), "application/xml");
    EXPECT_EQ(requests[0].bearerToken(), "tvk-demo-at-ana");
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(EfacturaTest, state_answers_that_write_nothing_test_environment_other_statuses_and_refusals)
{
    const DocKey key = doc("AF001004");
    putRecord(key, "5001", "nok");
    struct Case {
        const char *urlMod;
        int status;
        const char *raised; // nullptr: returned
    } cases[] = {
        {"test", 200, nullptr},
        {"prod", 400, nullptr},
        {"prod", 401, nullptr},
        {"prod", 403, "(GetStare_eFactApi) Eroare : Apelul nu a fost autorizat de catre ANAF."},
        {"prod", 429, "(GetStare_eFactApi) Eroare : S-a depasit limita maxima de 100 de apeluri pe minut, stabilita de "
                      "catre ANAF. Reluati preluarea starii."},
    };
    for (const Case &c : cases) {
        const std::string body = stateXml("stare=\"ok\"/>");
        box.script().enqueue(Role::Api, "GET", "/" + std::string(c.urlMod) + "/FCTEL/rest/stareMesaj",
                             Answer::xml(c.status, body));
        int code = 0;
        std::string text, content;
        try {
            proc.GetStare_eFactApi(c.urlMod, key.dataDoc, key.tipDoc, key.nrDoc, code, text, content);
            EXPECT_EQ(c.raised, nullptr) << c.status;
        } catch (const AnafError &e) {
            ASSERT_NE(c.raised, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.raised);
        }
        // The outputs hold the answer, also when it raised.
        EXPECT_EQ(code, c.status);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(content, body);
        EXPECT_EQ(record(key)->stare, "nok") << c.urlMod << " " << c.status;
    }
    EXPECT_EQ(box.script().requests().front().path, "/test/FCTEL/rest/stareMesaj");
}

TEST_F(EfacturaTest, state_answer_503_raises_the_status_line_and_a_malformed_200_is_refused_naming_the_readers_error)
{
    const DocKey key = doc("AF001004");
    putRecord(key, "5001", "nok");
    box.script().enqueue(Role::Api, "GET", statePath, Answer::text(503, "busy"));
    int code = 7;
    std::string text, content;
    try {
        proc.GetStare_eFactApi("prod", key.dataDoc, key.tipDoc, key.nrDoc, code, text, content);
        ADD_FAILURE() << "no exception";
    } catch (const net::HttpStatusError &e) {
        EXPECT_STREQ(e.what(), "HTTP/1.1 503 Service Unavailable");
    }
    EXPECT_EQ(code, 7);
    EXPECT_EQ(text, "");
    EXPECT_EQ(content, "");

    // Not well-formed, and no root element at all: the XML reader's own description, the content
    // type and the start of the body.
    const std::string refused = "(GetStare_eFactApi) Eroare : raspunsul primit nu este raspunsul ANAF (nu este XML bine "
                                "format: ";
    const std::pair<const char *, std::string> malformed[] = {
        {"<header stare=\"ok\"></heder>", refused + "Start-end tags mismatch); Content-Type: \"application/xml\", "
                                                    "inceputul continutului: \"<header stare=\"ok\"></heder>\""},
        {"", refused + "No document element found); Content-Type: \"application/xml\", inceputul continutului: \"\""},
    };
    for (const auto &[body, message] : malformed) {
        box.script().enqueue(Role::Api, "GET", statePath, Answer::xml(200, body));
        try {
            proc.GetStare_eFactApi("prod", key.dataDoc, key.tipDoc, key.nrDoc, code, text, content);
            ADD_FAILURE() << "no exception for " << body;
        } catch (const AnafError &e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_EQ(record(key)->stare, "nok");
    }
}

TEST_F(EfacturaTest, the_record_writer_creates_then_overwrites_the_three_texts_keeping_the_state)
{
    const DocKey key = doc("AF001005");
    proc.Anaf_eFact_upsert(key.dataDoc, key.tipDoc, key.nrDoc, "202603011200", "5009", "");
    auto row = record(key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dataIncarcare, "202603011200");
    EXPECT_EQ(row->indexIncarcare, "5009");
    EXPECT_EQ(row->errIncarcare, "");
    EXPECT_FALSE(row->stare);
    EXPECT_FALSE(row->dataStare);
    EXPECT_FALSE(dm.dsAnaf_eFact.isOpen());

    company.run("UPDATE anaf_e_fact SET stare = 'nok' WHERE nr_doc = 'AF001005'");
    // A failed upload: no index, which is stored as NULL so that the document may be sent again.
    proc.Anaf_eFact_upsert(key.dataDoc, key.tipDoc, key.nrDoc, "", "", " REST request failed: timeout ");
    row = record(key);
    EXPECT_EQ(row->dataIncarcare, "");
    EXPECT_FALSE(row->indexIncarcare);
    EXPECT_EQ(row->errIncarcare, " REST request failed: timeout ");
    EXPECT_EQ(row->stare, "nok");
}

} // namespace
