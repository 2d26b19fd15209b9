// GetInfAnaf and GetInfDocAnaf against the sandbox's taxpayer-information service.
#include "anaf_fixture.h"

using namespace anaf_test;

namespace {

const char *const servicePath = "/api/PlatitorTvaRest/v9/tva";
constexpr Date march29{std::chrono::year(2026), std::chrono::month(3), std::chrono::day(29)};

class Taxpayer : public AnafTest {
protected:
    int code = -1;
    std::string text = "left over", content = "left over";

    void SetUp() override
    {
        AnafTest::SetUp();
        box.setMode(Mode::Realistic);
        dm.glUrlAnafContribuabili = box.baseUrl(Role::Taxpayer) + servicePath;
    }
};

} // namespace

TEST_F(Taxpayer, a_fiscal_code_of_one_to_ten_digits_is_posted_and_the_answer_returned_as_it_came)
{
    struct Case {
        const char *cui;
        const char *body;
        const char *answered; // found in the service's answer
    } cases[] = {
        {"12345674", R"([{"cui":12345674, "data":"2026-03-29"}])", R"("denumire":"TARVOKIN DEMO SRL")"},
        {"1234567890", R"([{"cui":1234567890, "data":"2026-03-29"}])", R"("notFound":[1234567890])"},
        {"7", R"([{"cui":7, "data":"2026-03-29"}])", R"("message":"SUCCESS")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cui);
        box.script().clear();
        proc.GetInfAnaf(c.cui, march29, code, text, content);
        EXPECT_EQ(code, 200);
        EXPECT_EQ(text, "OK");
        EXPECT_NE(content.find(c.answered), std::string::npos) << content;
        const auto sent = box.script().requests(Role::Taxpayer);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].path, servicePath);
        EXPECT_EQ(sent[0].body, c.body);
        EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
        EXPECT_FALSE(sent[0].header("Authorization"));
    }
}

// The code is written into the body as a bare number: anything but 1 to 10 digits would make the
// body invalid JSON, or smuggle members into it.
TEST_F(Taxpayer, a_code_that_is_not_one_to_ten_digits_is_refused_and_nothing_is_sent)
{
    struct Case {
        const char *cui;
        const char *message;
    } cases[] = {
        {"12345678901", "cod fiscal mai mare de 10 cifre 12345678901"},
        {"RO123456789", "cod fiscal mai mare de 10 cifre RO123456789"},
        {"RO123", "cod fiscal invalid \"RO123\": se accepta doar cifre, intre 1 si 10"},
        {"", "cod fiscal invalid \"\": se accepta doar cifre, intre 1 si 10"},
        {"1, \"x\":2", "cod fiscal invalid \"1, \"x\":2\": se accepta doar cifre, intre 1 si 10"},
        {" 1234", "cod fiscal invalid \" 1234\": se accepta doar cifre, intre 1 si 10"},
        {"-5", "cod fiscal invalid \"-5\": se accepta doar cifre, intre 1 si 10"},
        // Ten characters, twenty bytes: judged by its characters.
        {"\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99",
         "cod fiscal invalid \"\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\xC8\x99\": se "
         "accepta doar cifre, intre 1 si 10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cui);
        text = content = "left over";
        try {
            proc.GetInfAnaf(c.cui, march29, code, text, content);
            ADD_FAILURE() << "not refused";
        } catch (const AnafError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(code, -1);
        EXPECT_EQ(text, "");
        EXPECT_EQ(content, "");
    }
    EXPECT_TRUE(box.script().requests().empty());
}

TEST_F(Taxpayer, any_status_comes_back_without_an_exception)
{
    Answer busy = Answer::text(503, "Serviciu indisponibil");
    busy.statusText = "Service Unavailable";
    box.script().enqueue(Role::Taxpayer, "POST", servicePath, busy);
    proc.GetInfAnaf("12345674", march29, code, text, content);
    EXPECT_EQ(code, 503);
    EXPECT_EQ(text, "Service Unavailable");
    EXPECT_EQ(content, "Serviciu indisponibil");

    dm.glUrlAnafContribuabili = box.baseUrl(Role::Taxpayer) + "/api/PlatitorTvaRest/v8/tva";
    proc.GetInfAnaf("12345674", march29, code, text, content);
    EXPECT_EQ(code, 404);
}

TEST_F(Taxpayer, without_an_address_the_exchange_fails)
{
    dm.glUrlAnafContribuabili.clear();
    EXPECT_THROW(proc.GetInfAnaf("12345674", march29, code, text, content), std::exception);
    EXPECT_TRUE(box.script().requests().empty());
}

TEST_F(Taxpayer, the_document_variant_empties_its_outputs_and_sends_nothing)
{
    code = 77;
    proc.GetInfDocAnaf("12345674", march29, code, text, content);
    EXPECT_EQ(code, 77);
    EXPECT_EQ(text, "");
    EXPECT_EQ(content, "");
    EXPECT_TRUE(box.script().requests().empty());
}
