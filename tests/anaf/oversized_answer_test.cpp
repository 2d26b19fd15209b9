// JSON answers one byte past the reader's size bound: each operation that reads one says, after
// its own prefix, that the answer is too large and what the bound is, rather than calling it no
// JSON object.
#include "anaf_fixture.h"

#include "anaf/anaf_json.h"
#include "anaf/etransport_answer.h"
#include "anaf/spv_message_page.h"

#include <functional>

using namespace anaf_test;

namespace {

const std::string tooLarge = "raspunsul este prea mare: 16777217 octeti, peste limita de 16777216 octeti";

// `members` (each followed by a comma) and a filler member, maxBytes + 1 bytes in all: an object
// that the operation would take if it were read.
std::string justOverBound(const std::string &members)
{
    const std::string head = "{" + members + "\"filler\":\"", tail = "\"}";
    return head + std::string(anaf_json::maxBytes + 1 - head.size() - tail.size(), 'a') + tail;
}

class OversizedAnswer : public AnafTest {
protected:
    const std::string callbackPath = "/AnafApi/v1/CallBack";

    void SetUp() override
    {
        AnafTest::SetUp();
        box.setMode(Mode::Realistic);
        setCallbackAddress(box.baseUrl(Role::Callback) + callbackPath);
        std::filesystem::copy_file(box.pki().client("ana").pkcs12File, certificates / "ana.p12");
    }
};

} // namespace

TEST(SizeRefusal, refuses_only_a_text_past_the_bound)
{
    EXPECT_EQ(anaf_json::sizeRefusal(std::string(anaf_json::maxBytes, ' ')), std::nullopt);
    EXPECT_EQ(anaf_json::sizeRefusal(std::string(anaf_json::maxBytes + 1, ' ')), tooLarge);
}

TEST_F(OversizedAnswer, each_reader_says_the_answer_is_too_large_after_its_own_prefix)
{
    const std::string tokens = justOverBound(R"("access_token":"a","refresh_token":"r",)");
    const struct Case {
        const char *reader;
        std::function<void()> read;
        std::string prefix;
    } cases[] = {
        {"SPV message list",
         [&] { spv_message_page::readPage(justOverBound(R"("mesaje":[],)"), "Toate"); },
         "(ListaMesajeToDs) Lista de mesaje: "},
        {"e-Transport answer",
         [&] { etransport_answer::parsedObject(justOverBound(R"("ExecutionStatus":0,)"), "Upload_eTransp"); },
         "(Upload_eTransp) Eroare : "},
        {"token refresh",
         [&] {
             box.script().enqueue(Role::Oauth, "POST", "/anaf-oauth2/v1/token", jsonAnswer(200, tokens));
             int code = 0;
             std::string text, content;
             proc.RefreshTokenAnaf("ana", "eFact", code, text, content);
         },
         "(RefreshTokenAnaf) - EROARE - "},
        {"authorization code",
         [&] {
             box.script().enqueue(Role::Callback, "GET", callbackPath, Answer::text(200, "receiver up"));
             box.script().enqueue(Role::Callback, "GET", callbackPath, jsonAnswer(200, justOverBound(R"("code":"C1",)")));
             std::string at, rt;
             proc.GenerareTokenAnaf(anaCid, "secret", at, rt);
         },
         "(GenerareTokenAnaf) - EROARE - "},
        {"token generation",
         [&] {
             box.script().enqueue(Role::Callback, "GET", callbackPath, Answer::text(200, "receiver up"));
             box.script().enqueue(Role::Callback, "GET", callbackPath, jsonAnswer(200, R"({"code":"C1"})"));
             box.script().enqueue(Role::Oauth, "POST", "/anaf-oauth2/v1/token", jsonAnswer(200, tokens));
             std::string at, rt;
             proc.GenerareTokenAnaf(anaCid, "secret", at, rt);
         },
         "(GenerareTokenAnaf) - EROARE - "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reader);
        box.script().clear();
        // Cut, so that a reader that puts the whole answer in its message does not flood the report.
        EXPECT_EQ(failure(c.read).substr(0, 300), c.prefix + tooLarge);
    }
}
