// Validare_xml_eFactApi and Validare_xml_eFact: both transports and the verdict on ANAF's answer.
#include "efactura_fixture.h"

#include "platform/net/http_status_error.h"

using namespace anaf_test;

namespace {

struct Variant {
    const char *name;
    Role role;
    void (TfProcAnaf::*operation)(const std::string &, const std::optional<Date> &, const std::string &,
                                  const std::string &, const std::string &, bool &, std::string &);
};

const Variant variants[] = {
    {"Validare_xml_eFactApi", Role::Api, &TfProcAnaf::Validare_xml_eFactApi},
    {"Validare_xml_eFact", Role::Public, &TfProcAnaf::Validare_xml_eFact},
};

class ValidationTest : public EfacturaTest {
protected:
    bool validat = true;
    std::string err = "old";

    void validate(const Variant &v, const std::string &urlMod, const DocKey &key, const std::string &kind)
    {
        (proc.*v.operation)(urlMod, key.dataDoc, key.tipDoc, key.nrDoc, kind, validat, err);
    }
};

TEST_F(ValidationTest, only_a_200_with_the_ok_mark_at_characters_2_to_13_is_valid)
{
    const DocKey key = doc("AF001004");
    struct Case {
        std::string body;
        bool valid;
    } cases[] = {
        {"{\"stare\":\"ok\",\"trace_id\":\"a1\"}", true},
        {"[\"stare\":\"ok\"", true},
        {"\xC8\x98\"stare\":\"ok\"", true}, // the first character takes two bytes
        {"{\"stare\":\"nok\",\"Messages\":[{\"message\":\"BR-RO-010\"}]}", false},
        {" {\"stare\":\"ok\"}", false},
        {"\n{\"stare\":\"ok\"}", false},
        {"{ \"stare\":\"ok\"}", false},
        {"{\"stare\": \"ok\"}", false},
        {"{\"stare\":\"OK\"}", false},
        {"{\"stare\":\"ok", false},
        {"", false},
    };
    for (const Variant &v : variants) {
        for (const Case &c : cases) {
            box.script().enqueue(v.role, "POST", "/prod/FCTEL/rest/validare/FACT1",
                                 Answer::text(200, c.body, "application/json"));
            validate(v, "prod", key, "Quenlibar");
            EXPECT_EQ(validat, c.valid) << v.name << ": " << c.body;
            EXPECT_EQ(err, c.valid ? "" : "(" + std::string(v.name) + ") EROARE la validare: " + c.body) << v.name;
        }
    }
}

TEST_F(ValidationTest, both_transports_post_the_generated_xml_as_text_plain)
{
    const DocKey key = doc("AF001004");
    const std::string xml = generated(dm.o_gen_xml_efactura_furn, key);
    for (const Variant &v : variants) {
        box.script().clear();
        box.script().enqueue(v.role, "POST", "/test/FCTEL/rest/validare/FACT1", Answer::text(200, "{\"stare\":\"ok\"}"));
        box.script().enqueue(v.role, "POST", "/prod/FCTEL/rest/validare/FACT1", Answer::text(200, "{\"stare\":\"ok\"}"));
        validate(v, "test", key, "Quenlibar");
        validate(v, "prod", key, "fact"); // not a kind: no generator, an empty body
        const auto requests = box.script().requests(v.role);
        ASSERT_EQ(requests.size(), 2u) << v.name;
        EXPECT_EQ(requests[0].path, "/test/FCTEL/rest/validare/FACT1");
        EXPECT_EQ(requests[0].body, xml);
        EXPECT_EQ(requests[0].rawQuery, "");
        EXPECT_EQ(requests[0].header("Content-Type"), "text/plain") << v.name;
        EXPECT_EQ(requests[1].body, "");
        if (v.role == Role::Api) {
            EXPECT_EQ(requests[0].bearerToken(), "tvk-demo-at-ana");
            EXPECT_EQ(requests[0].header("Accept"), "application/json");
        } else {
            EXPECT_FALSE(requests[0].header("Authorization"));
            EXPECT_EQ(requests[0].header("User-Agent").value_or(""), "");
        }
    }
}

TEST_F(ValidationTest, a_503_raises_on_the_api_and_is_judged_on_the_public_services)
{
    const DocKey key = doc("AF001004");
    for (const Variant &v : variants)
        box.script().enqueue(v.role, "POST", "/prod/FCTEL/rest/validare/FACT1", Answer::text(503, "busy"));
    try {
        validate(variants[0], "prod", key, "Quenlibar");
        ADD_FAILURE() << "no exception";
    } catch (const net::HttpStatusError &e) {
        EXPECT_STREQ(e.what(), "HTTP/1.1 503 Service Unavailable");
    }
    EXPECT_FALSE(validat);
    EXPECT_EQ(err, "");

    validate(variants[1], "prod", key, "Quenlibar");
    EXPECT_FALSE(validat);
    EXPECT_EQ(err, "(Validare_xml_eFact) EROARE HttpAnaf la validare: StatusCode=503, statusText=Service Unavailable, "
                   "content=busy");

    // Below 500 the API variant judges too, 403 included.
    box.script().enqueue(Role::Api, "POST", "/prod/FCTEL/rest/validare/FACT1", Answer::text(403, "refuz"));
    validate(variants[0], "prod", key, "Quenlibar");
    EXPECT_EQ(err, "(Validare_xml_eFactApi) EROARE HttpAnaf la validare: StatusCode=403, statusText=Forbidden, "
                   "content=refuz");
}

TEST_F(ValidationTest, a_user_without_a_token_is_refused_by_the_api_variant_only)
{
    dmCon.glUser = "vlad";
    const DocKey key = doc("AF001004");
    EXPECT_THROW(validate(variants[0], "prod", key, "Quenlibar"), AnafError);
    EXPECT_FALSE(validat);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(box.script().requests().empty());

    box.script().enqueue(Role::Public, "POST", "/prod/FCTEL/rest/validare/FACT1", Answer::text(200, "{\"stare\":\"ok\"}"));
    validate(variants[1], "prod", key, "Quenlibar");
    EXPECT_TRUE(validat);
}

} // namespace
