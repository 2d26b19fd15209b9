// Upload_eFactApi and Upload_eFactTrimiteMesajApi against the sandbox's scripted answers.
#include "efactura_fixture.h"

#include "platform/net/http_status_error.h"

using namespace anaf_test;

namespace {

const char *const uploadPath = "/prod/FCTEL/rest/upload";

class UploadTest : public EfacturaTest {
protected:
    int code = 0;
    std::string text, content;

    void upload(const std::string &urlMod, const DocKey &key, bool external, bool legalPerson, const std::string &kind)
    {
        proc.Upload_eFactApi(urlMod, "12345674", key.dataDoc, key.tipDoc, key.nrDoc, external, legalPerson, kind, code,
                             text, content);
    }
};

TEST_F(UploadTest, a_self_billed_upload_sends_the_generated_xml_and_records_anafs_index)
{
    const DocKey key = doc("AF001004");
    const std::string xml = generated(dm.o_gen_xml_efactura_furn, key);
    ASSERT_NE(xml.find("<Invoice"), std::string::npos);
    const std::string answer = uploadXml("dateResponse=\"202612121430\" ExecutionStatus=\"0\" index_incarcare=\"5001234\"");
    box.script().enqueue(Role::Api, "POST", uploadPath, Answer::xml(200, answer));
    upload("prod", key, false, true, "Quenlibar");

    EXPECT_EQ(code, 200);
    EXPECT_EQ(text, "OK");
    EXPECT_EQ(content, answer);
    const auto requests = box.script().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto &sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, uploadPath);
    EXPECT_EQ(sent.rawQuery, "standard=UBL&cif=12345674&autofactura=DA");
    EXPECT_EQ(sent.body, xml);
    EXPECT_NE(sent.body.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(sent.header("Content-Type"), "application/xml");
    EXPECT_EQ(sent.header("Accept"), "application/xml");
    EXPECT_EQ(sent.bearerToken(), "tvk-demo-at-ana");

    auto row = record(key);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dataIncarcare, "202612121430");
    EXPECT_EQ(row->indexIncarcare, "5001234");
    EXPECT_EQ(row->errIncarcare, "");
    EXPECT_FALSE(row->stare);
}

TEST_F(UploadTest, the_kind_the_legal_person_and_the_external_flag_shape_the_request)
{
    const DocKey key = doc("AF001004");
    const std::string furn = generated(dm.o_gen_xml_efactura_furn, key);
    const std::string own = generated(dmCon.o_gen_xml_efactura, key);
    struct Case {
        const char *kind;
        bool external, legalPerson;
        const char *path, *query, *contentType;
        std::string body;
    } cases[] = {
        {"Quenlibar", false, false, "/prod/FCTEL/rest/uploadb2c", "standard=UBL&cif=12345674&autofactura=DA",
         "application/xml", furn},
        {"Quenlibar", true, true, uploadPath, "standard=UBL&cif=12345674&extern=DA&autofactura=DA", "application/xml",
         furn},
        {"Fact", false, true, uploadPath, "standard=UBL&cif=12345674", "application/xml", own},
        // Compared exactly: no generator, the parameters travel as a form body.
        {"quenlibar", false, true, uploadPath, "", "application/x-www-form-urlencoded", "standard=UBL&cif=12345674"},
        {"Quenlibar ", true, true, uploadPath, "", "application/x-www-form-urlencoded",
         "standard=UBL&cif=12345674&extern=DA"},
    };
    for (const Case &c : cases) {
        box.script().clear();
        box.script().enqueue(Role::Api, "POST", c.path, Answer::xml(200, uploadXml("index_incarcare=\"1\"")));
        upload("test", key, c.external, c.legalPerson, c.kind);
        const auto requests = box.script().requests();
        ASSERT_EQ(requests.size(), 1u) << c.kind;
        EXPECT_EQ(requests[0].path, std::string(c.path).replace(1, 4, "test")) << c.kind;
        EXPECT_EQ(requests[0].rawQuery, c.query) << c.kind;
        EXPECT_EQ(requests[0].header("Content-Type"), c.contentType) << c.kind;
        EXPECT_EQ(requests[0].body, c.body) << c.kind;
    }
    // "test" records nothing, whatever the answer.
    EXPECT_FALSE(record(key));
}

TEST_F(UploadTest, in_prod_an_answer_with_errors_and_an_http_error_are_recorded_without_an_index)
{
    const DocKey key = doc("AF001001");
    putRecord(key, "4000", "nok");
    box.script().enqueue(Role::Api, "POST", "/prod/FCTEL/rest/uploadb2c",
                         Answer::xml(200, uploadXml("dateResponse=\"202612121431\" ExecutionStatus=\"1\"",
                                                    "CIF introdus= x nu este un numar")));
    upload("prod", key, false, false, "Quenlibar");
    auto row = record(key);
    EXPECT_EQ(row->dataIncarcare, "202612121431");
    EXPECT_FALSE(row->indexIncarcare);
    EXPECT_EQ(row->errIncarcare, "CIF introdus= x nu este un numar");
    EXPECT_EQ(row->stare, "nok");

    Answer bad = Answer::text(400, "{\"eroare\":\"Parametrul cif este obligatoriu\"}", "application/json");
    box.script().enqueue(Role::Api, "POST", "/prod/FCTEL/rest/uploadb2c", bad);
    upload("prod", key, false, false, "Quenlibar");
    EXPECT_EQ(code, 400);
    EXPECT_EQ(text, "Bad Request");
    row = record(key);
    EXPECT_EQ(row->dataIncarcare, "");
    EXPECT_FALSE(row->indexIncarcare);
    EXPECT_EQ(row->errIncarcare,
              "errHttpAnaf: StatusCode=400, StatusText=Bad Request, content={\"eroare\":\"Parametrul cif este obligatoriu\"}");
    EXPECT_EQ(row->stare, "nok");
}

TEST_F(UploadTest, refusals_and_server_errors_raise_and_record_nothing)
{
    const DocKey key = doc("AF001004");
    struct Case {
        int status;
        const char *message;
    } cases[] = {
        {403, "(Upload_eFactApi) Eroare : Apelul nu a fost autorizat de catre ANAF"},
        {429, "(Upload_eFactApi) Eroare : S-a depasit limita maxima de 100 de apeluri pe minut, stabilita de catre ANAF. "
              "Reluati transmiterea."},
        {503, "HTTP/1.1 503 Service Unavailable"},
    };
    for (const Case &c : cases) {
        box.script().enqueue(Role::Api, "POST", uploadPath, Answer::text(c.status, "refuz"));
        code = 7;
        try {
            upload("prod", key, false, true, "Quenlibar");
            ADD_FAILURE() << "no exception for " << c.status;
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(code, c.status == 503 ? 7 : c.status);
        EXPECT_EQ(content, c.status == 503 ? "" : "refuz");
    }
    EXPECT_FALSE(record(key));

    // A 200 that is no XML: the reader's error, nothing recorded.
    box.script().enqueue(Role::Api, "POST", uploadPath, Answer::text(200, "not xml <"));
    EXPECT_THROW(upload("prod", key, false, true, "Quenlibar"), AnafError);
    EXPECT_FALSE(record(key));
}

TEST_F(UploadTest, a_user_without_a_token_sends_nothing)
{
    dmCon.glUser = "vlad";
    const DocKey key = doc("AF001004");
    EXPECT_THROW(upload("prod", key, false, true, "Quenlibar"), AnafError);
    EXPECT_TRUE(box.script().requests().empty());
    EXPECT_FALSE(record(key));
}

TEST_F(UploadTest, the_reply_message_posts_the_rasp_xml_and_only_returns_the_answer)
{
    dm.o_gen_xml_efact_trimite_mesaj.param("pindexincarcare").setString("5001");
    dm.o_gen_xml_efact_trimite_mesaj.param("pmesaj").setString("Factura acceptata");
    dm.o_gen_xml_efact_trimite_mesaj.execute();
    const std::string xml = dm.o_gen_xml_efact_trimite_mesaj.output();
    ASSERT_FALSE(xml.empty());

    for (int status : {200, 403, 429}) {
        box.script().enqueue(Role::Api, "POST", "/test/FCTEL/rest/upload", Answer::text(status, "raspuns"));
        proc.Upload_eFactTrimiteMesajApi("test", "12345674", "5001", "Factura acceptata", code, text, content);
        EXPECT_EQ(code, status);
        EXPECT_EQ(content, "raspuns");
    }
    const auto sent = box.script().requests().back();
    EXPECT_EQ(sent.rawQuery, "standard=RASP&cif=12345674");
    EXPECT_EQ(sent.body, xml);
    EXPECT_EQ(sent.header("Content-Type"), "application/xml");
}

} // namespace
