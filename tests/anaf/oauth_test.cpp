// The OAuth2 token operations against the sandbox's authorization server and callback receiver,
// with the operator's qualified certificate in the personal folder.
#include "anaf_fixture.h"

#include "platform/net/url_text.h"

using namespace anaf_test;

namespace {

const char *const anaSecret = "e121e112afb09be95fcf68dae433928f39f8d319e920fb85b806aea804de827f";
const char *const callbackPath = "/AnafApi/v1/CallBack";

// Parameters as the client writes them, in this order.
std::string form(std::initializer_list<std::pair<std::string, std::string>> params)
{
    std::string text;
    for (const auto &[name, value] : params)
        text += (text.empty() ? "" : "&") + name + "=" + net::percentEncode(value);
    return text;
}

class OAuth : public AnafTest {
protected:
    std::string callback;

    void SetUp() override
    {
        AnafTest::SetUp();
        box.setMode(Mode::Realistic);
        callback = box.baseUrl(Role::Callback) + callbackPath;
        setCallbackAddress(callback);
        std::filesystem::copy_file(box.pki().client("ana").pkcs12File, certificates / "ana.p12");
    }
};

} // namespace

TEST_F(OAuth, a_renewal_through_the_callback_receiver_stores_tokens_the_api_accepts_and_a_refresh_rotates_them)
{
    std::string at, rt;
    proc.ReinnoireTokenAnaf("ana", "eFact", at, rt);
    EXPECT_FALSE(at.empty());
    EXPECT_FALSE(rt.empty());
    EXPECT_NE(at, "tvk-demo-at-ana");
    const Tokens renewed = stored();
    EXPECT_EQ(renewed.at, at);
    EXPECT_EQ(renewed.rt, rt);

    const auto log = box.script().requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].role, Role::Callback); // the probe
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].rawQuery, "");
    EXPECT_EQ(log[1].role, Role::Oauth);
    EXPECT_EQ(log[1].path, "/anaf-oauth2/v1/authorize");
    EXPECT_EQ(log[1].clientCertificateSerial, "1A2B3C4D01");
    EXPECT_EQ(log[1].rawQuery, form({{"response_type", "code"}, {"token_content_type", "jwt"}, {"client_id", anaCid},
                                     {"redirect_uri", callback}}));
    EXPECT_EQ(log[2].role, Role::Callback); // the redirect with the code
    const std::string code = log[2].param("code").value_or("");
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(log[3].method, "POST");
    EXPECT_EQ(log[3].path, "/anaf-oauth2/v1/token");
    EXPECT_EQ(log[3].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[3].body, form({{"response_type", "token"}, {"token_content_type", "jwt"}, {"code", code},
                                 {"client_id", anaCid}, {"client_secret", anaSecret}, {"redirect_uri", callback},
                                 {"grant_type", "authorization_code"}}));

    dmCon.glUser = "ana";
    box.script().clear();
    proc.TestOAuthAnaf("eFact");
    const auto hello = box.script().requests();
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(hello[0].path, "/TestOauth/jaxrs/hello");
    EXPECT_EQ(hello[0].bearerToken(), at);
    EXPECT_EQ(hello[0].rawQuery, form({{"name", "Test Hello App!"}}));

    int code200 = 0;
    std::string text, content;
    box.script().clear();
    proc.RefreshTokenAnaf("ana", "eFact", code200, text, content);
    EXPECT_EQ(code200, 200);
    EXPECT_EQ(text, "OK");
    const Tokens refreshed = stored();
    EXPECT_NE(refreshed.at, renewed.at);
    EXPECT_NE(refreshed.rt, renewed.rt);
    EXPECT_NE(content.find(refreshed.rt), std::string::npos);
    const auto sent = box.script().requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, form({{"response_type", "token"}, {"client_id", anaCid}, {"client_secret", anaSecret},
                                  {"refresh_token", renewed.rt}, {"grant_type", "refresh_token"}}));
    // The refresh left its client at the defaults.
    EXPECT_EQ(proc.RESTClientAnaf.readTimeout(), 30000);
    proc.TestOAuthAnaf("eFact");

    // The spent refresh token is refused: the outcome comes back and nothing is stored.
    setClientColumn("rt", renewed.rt);
    proc.RefreshTokenAnaf("ana", "eFact", code200, text, content);
    EXPECT_EQ(code200, 400);
    EXPECT_NE(content.find("invalid_grant"), std::string::npos);
    EXPECT_EQ(stored().at, refreshed.at);
}

TEST_F(OAuth, the_generation_reports_each_step_that_fails)
{
    const std::string secret = anaSecret;
    Answer probeOk = Answer::text(200, "receiver up");
    struct Case {
        const char *what;
        std::vector<Answer> callbackAnswers; // the probe's, then the redirect's
        std::optional<Answer> tokenAnswer;
        std::string message;
    } cases[] = {
        {"probe 404", {Answer::text(404, "nu e aici")}, {},
         "(GenerareTokenAnaf) - EROARE - Nu functioneaza CallBack URL. Status Code = 404, content = nu e aici"},
        {"receiver answers 401", {probeOk, Answer::text(401, "refuzat")}, {},
         "(GenerareTokenAnaf) - EROARE obtinere cod autorizare. Status Code = 401, content = refuzat"},
        {"JSON without code", {probeOk, jsonAnswer(200, R"({"cod":"x"})")}, {},
         "(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit codul de autorizare.RaspunsANAF: {\"cod\":\"x\"}"},
        {"code in XML", {probeOk, Answer::xml(200, "<a>code=1</a>")}, {},
         "(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit codul de autorizare.RaspunsANAF: <a>code=1</a>"},
        {"token refused",
         {probeOk, Answer::text(200, "ok&code=C1&x=2")},
         jsonAnswer(400, R"({"error":"invalid_grant"})"),
         "(GenerareTokenAnaf) - EROARE obtinere AccessToken si RefreshToken. Status Code = 400, content = "
         "{\"error\":\"invalid_grant\"}"},
        {"no access token", {probeOk, Answer::text(200, "code=C1", "text/html")},
         jsonAnswer(200, R"({"refresh_token":"r"})"),
         "(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit AccessToken."},
        {"no refresh token", {probeOk, jsonAnswer(200, R"({"code":"C1"})")},
         jsonAnswer(200, R"({"access_token":"a"})"),
         "(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit RefreshToken."},
        {"tokens as form text", {probeOk, jsonAnswer(200, R"({"code":"C1"})")},
         Answer::text(200, "access_token=A2&refresh_token=R2"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box.script().clear();
        for (const Answer &a : c.callbackAnswers)
            box.script().enqueue(Role::Callback, "GET", callbackPath, a);
        if (c.tokenAnswer)
            box.script().enqueue(Role::Oauth, "POST", "/anaf-oauth2/v1/token", *c.tokenAnswer);
        std::string at = "x", rt = "x";
        EXPECT_EQ(failure([&] { proc.GenerareTokenAnaf(anaCid, secret, at, rt); }), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(at, "A2");
            EXPECT_EQ(rt, "R2");
            EXPECT_EQ(box.script().requests(Role::Oauth).back().param("code"), "C1");
        }
    }
}

TEST_F(OAuth, an_empty_code_ends_quietly_and_the_renewal_stores_nothing)
{
    box.script().enqueue(Role::Callback, "GET", callbackPath, Answer::text(200, "up"));
    box.script().enqueue(Role::Callback, "GET", callbackPath, jsonAnswer(200, R"({"code":""})"));
    std::string at = "x", rt = "x";
    proc.ReinnoireTokenAnaf("ana", "eFact", at, rt);
    EXPECT_EQ(at, "");
    EXPECT_EQ(rt, "");
    EXPECT_EQ(stored().at, "tvk-demo-at-ana");
    EXPECT_TRUE(box.script().requests(Role::Oauth).size() == 1u); // the authorization only
}

TEST_F(OAuth, the_renewal_refuses_before_sending_anything)
{
    company.run("INSERT INTO oauth2_client (cid, cs) VALUES ('c-empty', '');"
                "INSERT INTO oauth2_client_serviciu_em (emitent, serviciu, cid) VALUES ('vlad', 'eFact', 'c-empty')");
    const std::string secretText = "(ReinnoireTokenAnaf) - Nu aveti completat Client Secret in tabela \"oauth2_client\". ";
    struct Case {
        const char *user, *service;
        std::string message;
    } cases[] = {
        {"ana", "eVama",
         "(ReinnoireTokenAnaf) - Userul \"ana\", nu are drepturi de acces la serviciul = \"eVama\" (tabela "
         "oauth2_client_serviciu_em)"},
        {"vlad", "eFact", secretText},
        {"maria", "eFact", secretText}, // mapped to a client that has no row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        std::string at, rt;
        EXPECT_EQ(failure([&] { proc.ReinnoireTokenAnaf(c.user, c.service, at, rt); }), c.message);
    }
    // Without a callback address there is nothing to probe or to be redirected to.
    company.run("DELETE FROM oauth2_api_anaf_kesp");
    std::string at, rt;
    EXPECT_EQ(failure([&] { proc.ReinnoireTokenAnaf("ana", "eFact", at, rt); }),
              "(GenerareTokenAnaf) - EROARE - Nu este completat CallBack URL (tabela oauth2_api_anaf_kesp)");
    EXPECT_TRUE(box.script().requests().empty());
}

TEST_F(OAuth, a_refresh_returns_refusals_and_raises_on_answers_it_cannot_read)
{
    int code = 0;
    std::string text, content;
    setClientColumn("cs", "gresit");
    proc.RefreshTokenAnaf("ana", "eFact", code, text, content);
    EXPECT_EQ(code, 400);
    EXPECT_NE(content.find("invalid_client"), std::string::npos);
    EXPECT_EQ(stored().at, "tvk-demo-at-ana");
    EXPECT_EQ(stored().rt, "tvk-demo-rt-ana");

    struct Case {
        Answer answer;
        std::string message;
    } cases[] = {
        {jsonAnswer(200, R"(["access_token"])"), "(RefreshTokenAnaf) Eroare la parsare Json"},
        {Answer::text(200, "nu e json"), "(RefreshTokenAnaf) Eroare la parsare Json"},
        {jsonAnswer(200, R"({"refresh_token":"r"})"),
         "(RefreshTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit AccessToken"},
        {jsonAnswer(200, R"({"access_token":"a","refresh_token":""})"),
         "(RefreshTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit RefreshToken"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        box.script().enqueue(Role::Oauth, "POST", "/anaf-oauth2/v1/token", c.answer);
        code = -1;
        EXPECT_EQ(failure([&] { proc.RefreshTokenAnaf("ana", "eFact", code, text, content); }), c.message);
        EXPECT_EQ(code, -1);
        EXPECT_EQ(content, "");
        EXPECT_EQ(stored().rt, "tvk-demo-rt-ana");
    }
    // maria's mapping names a client without a row: the new tokens get one rather than being lost.
    box.script().enqueue(Role::Oauth, "POST", "/anaf-oauth2/v1/token",
                         jsonAnswer(200, R"({"access_token":"a-maria","refresh_token":"r-maria"})"));
    proc.RefreshTokenAnaf("maria", "eFact", code, text, content);
    EXPECT_EQ(code, 200);
    const Tokens kept = stored("ffffffffffffffffffffffffffffffffffffffffffffffff");
    EXPECT_EQ(kept.at, "a-maria");
    EXPECT_EQ(kept.rt, "r-maria");

    EXPECT_EQ(failure([&] { proc.RefreshTokenAnaf("nobody", "eFact", code, text, content); }),
              "Userul \"nobody\", nu are drepturi de acces la serviciul = \"eFact\" (tabela oauth2_client_serviciu_em)");
}

TEST_F(OAuth, a_token_the_api_refuses_fails_the_test_with_its_status)
{
    setClientColumn("at", "expirat");
    const std::string message = failure([&] { proc.TestOAuthAnaf("eFact"); });
    EXPECT_EQ(message.rfind("(TestOAuthAnaf) Eroare verificare autorizare AccessToken. StatusCode=401, content=", 0), 0u)
        << message;
    EXPECT_EQ(failure([&] { proc.TestOAuthAnaf("eVama"); }),
              "Userul \"ana\", nu are drepturi de acces la serviciul = \"eVama\" (tabela oauth2_client_serviciu_em)");
}
