// Token answers that no authorization server should send, from a raw server on loopback: a token
// nested a million levels deep, or one that is an array, an object or null. Each is refused with
// the operation's own message, and oauth2_client keeps the tokens it had.
#include "anaf_fixture.h"

#include "tests/support/raw_http_server.h"

using namespace anaf_test;
using testsupport::RawHttpServer;

namespace {

std::string jsonReply(const std::string &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string plainReply(const std::string &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');

// The token answers refused, each with whether the refresh finds it no JSON at all.
const struct HostileAnswer {
    const char *what;
    std::string body;
    bool unreadable;
} hostile[] = {
    {"a token nested a million deep", R"({"access_token":)" + deep + R"(,"refresh_token":"rt-new"})", true},
    {"an array token", R"({"access_token":[["at-new"]],"refresh_token":"rt-new"})", false},
    {"an object token", R"({"access_token":{"t":"at-new"},"refresh_token":"rt-new"})", false},
    {"a null token", R"({"access_token":null,"refresh_token":"rt-new"})", false},
    {"a Boolean token", R"({"access_token":true,"refresh_token":"rt-new"})", false},
};

class HostileTokenTest : public AnafTest {
protected:
    RawHttpServer raw;
    TfProcAnaf rawProc{dmCon, rawSettings()};

    HostileTokenTest() { rawProc.setDataModule(dm); }

    void SetUp() override
    {
        AnafTest::SetUp();
        setCallbackAddress(raw.baseUrl() + "/cb");
    }

    AnafSettings rawSettings() const
    {
        AnafSettings s = settings();
        s.oauth = raw.baseUrl();
        return s;
    }
};

} // namespace

TEST_F(HostileTokenTest, a_refresh_refuses_a_token_that_is_no_text_and_stores_nothing)
{
    const auto before = stored();
    for (const HostileAnswer &h : hostile) {
        SCOPED_TRACE(h.what);
        raw.clear();
        raw.enqueue({jsonReply(h.body)});
        int code = -1;
        std::string text = "x", content = "x";
        EXPECT_EQ(failure([&] { rawProc.RefreshTokenAnaf("ana", "eFact", code, text, content); }),
                  h.unreadable ? "(RefreshTokenAnaf) Eroare la parsare Json"
                               : "(RefreshTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit AccessToken");
        EXPECT_EQ(code, -1);
        EXPECT_EQ(stored(), before);
    }
    raw.clear();
    raw.enqueue({jsonReply(R"({"access_token":"at-new","refresh_token":["rt-new"]})")});
    int code = -1;
    std::string text, content;
    EXPECT_EQ(failure([&] { rawProc.RefreshTokenAnaf("ana", "eFact", code, text, content); }),
              "(RefreshTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit RefreshToken");
    EXPECT_EQ(stored(), before);

    // A number is a text as written.
    raw.clear();
    raw.enqueue({jsonReply(R"({"access_token":12345,"refresh_token":"rt-new"})")});
    rawProc.RefreshTokenAnaf("ana", "eFact", code, text, content);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(stored(), (Tokens{"12345", "rt-new"}));
}

TEST_F(HostileTokenTest, a_renewal_refuses_a_token_that_is_no_text_and_stores_nothing)
{
    const auto before = stored();
    for (const HostileAnswer &h : hostile) {
        SCOPED_TRACE(h.what);
        raw.clear();
        raw.enqueue({plainReply("receiver up")});   // the probe
        raw.enqueue({plainReply("code=C1")});       // the authorization, as the receiver answers it
        raw.enqueue({jsonReply(h.body)});           // the token
        std::string at = "x", rt = "x";
        EXPECT_EQ(failure([&] { rawProc.ReinnoireTokenAnaf("ana", "eFact", at, rt); }),
                  "(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit AccessToken.");
        EXPECT_EQ(at, "");
        EXPECT_EQ(stored(), before);
        ASSERT_EQ(raw.requests().size(), 3u);
        EXPECT_EQ(raw.requests()[2].target, "/anaf-oauth2/v1/token");
    }
    // A code nested beyond the bound is no code either.
    raw.clear();
    raw.enqueue({plainReply("receiver up")});
    raw.enqueue({jsonReply(R"({"code":)" + deep + "}")});
    std::string at, rt;
    EXPECT_EQ(failure([&] { rawProc.ReinnoireTokenAnaf("ana", "eFact", at, rt); })
                  .rfind("(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit codul de autorizare.", 0),
              0u);
    EXPECT_EQ(stored(), before);
}
