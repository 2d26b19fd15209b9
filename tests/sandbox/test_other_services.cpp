#include <algorithm>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"
#include "tests/support/temporary_folder.h"

namespace tarvokin::sandbox::test {
namespace {

using OtherServices = SandboxTest;

const std::string anaClient = "66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef";
const std::string anaSecret = "e121e112afb09be95fcf68dae433928f39f8d319e920fb85b806aea804de827f";

TEST_F(OtherServices, time_services_give_bucharest_time_in_their_own_members)
{
    auto primary = get(Role::Time, "/api/Time/current/zone?timeZone=Europe/Bucharest");
    ASSERT_TRUE(primary);
    auto reading = json(primary);
    std::string dateTime = reading["dateTime"];
    ASSERT_EQ(dateTime.size(), 27u) << dateTime; // 2026-03-29T14:05:07.1234567
    EXPECT_EQ(dateTime[10], 'T');
    EXPECT_EQ(reading["timeZone"], "Europe/Bucharest");
    EXPECT_EQ(dateTime.substr(0, 4), std::to_string(reading["year"].get<int>()));

    auto secondary = get(Role::WorldTime, "/api/timezone/Europe/Bucharest");
    ASSERT_TRUE(secondary);
    auto world = json(secondary);
    std::string datetime = world["datetime"];
    std::string offset = world["utc_offset"];
    EXPECT_TRUE(offset == "+02:00" || offset == "+03:00") << offset;
    EXPECT_EQ(datetime.substr(datetime.size() - 6), offset);
    // Both readings are of the same clock: Bucharest wall time, minutes apart at most.
    EXPECT_EQ(datetime.substr(0, 13), dateTime.substr(0, 13));

    EXPECT_EQ(get(Role::Time, "/api/Time/current/zone?timeZone=Mars/Olympus")->status, 400);
    EXPECT_EQ(get(Role::WorldTime, "/api/timezone/Mars/Olympus")->status, 404);
}

TEST_F(OtherServices, taxpayer_query_finds_valid_fiscal_codes_and_refuses_bad_bodies)
{
    auto answer = post(Role::Taxpayer, "/api/PlatitorTvaRest/v9/tva",
                       R"([{"cui":12345674, "data":"2026-03-29"},{"cui":12345678, "data":"2026-03-29"}])",
                       "application/json");
    ASSERT_TRUE(answer);
    auto body = json(answer);
    EXPECT_EQ(body["cod"], 200);
    EXPECT_EQ(body["message"], "SUCCESS");
    ASSERT_EQ(body["found"].size(), 1u);
    EXPECT_EQ(body["found"][0]["date_generale"]["cui"], 12345674);
    EXPECT_EQ(body["found"][0]["date_generale"]["denumire"], "TARVOKIN DEMO SRL");
    EXPECT_EQ(body["found"][0]["date_generale"]["data"], "2026-03-29");
    EXPECT_EQ(body["notFound"], nlohmann::json::array({12345678}));

    for (const char *bad : {"[{\"cui\":RO123, \"data\":\"2026-03-29\"}]", "{}",
                            "[{\"cui\":12345674, \"data\":\"29.03.2026\"}]"}) {
        SCOPED_TRACE(bad);
        auto refused = post(Role::Taxpayer, "/api/PlatitorTvaRest/v9/tva", bad, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
        EXPECT_EQ(json(refused)["cod"], 400);
    }
}

TEST_F(OtherServices, taxpayer_answer_has_the_v9_members_in_their_documented_order)
{
    auto answer = post(Role::Taxpayer, "/api/PlatitorTvaRest/v9/tva",
                       R"([{"cui":12345674, "data":"2026-03-29"}])", "application/json");
    ASSERT_TRUE(answer);
    auto body = nlohmann::ordered_json::parse(answer->body);
    EXPECT_EQ(keysInOrder(body), (std::vector<std::string>{"cod", "message", "found", "notFound"}));
    const auto &found = body["found"][0];
    EXPECT_EQ(keysInOrder(found),
              (std::vector<std::string>{"date_generale", "inregistrare_scop_Tva", "inregistrare_RTVAI",
                                        "stare_inactiv", "inregistrare_SplitTVA",
                                        "adresa_sediu_social", "adresa_domiciliu_fiscal"}));
    auto general = keysInOrder(found["date_generale"]);
    auto registered = std::find(general.begin(), general.end(), "data_inreg_Reg_RO_e_Factura");
    ASSERT_NE(registered, general.end());
    EXPECT_EQ(*(registered - 1), "statusRO_e_Factura");
    EXPECT_EQ(general.front(), "cui");
    EXPECT_EQ(general.back(), "forma_juridica");
    EXPECT_EQ(keysInOrder(found["adresa_sediu_social"]),
              (std::vector<std::string>{"sdenumire_Strada", "snumar_Strada", "sdenumire_Localitate",
                                        "scod_Localitate", "sdenumire_Judet", "scod_Judet",
                                        "scod_JudetAuto", "stara", "sdetalii_Adresa", "scod_Postal"}));
    EXPECT_EQ(keysInOrder(found["adresa_domiciliu_fiscal"]),
              (std::vector<std::string>{"ddenumire_Strada", "dnumar_Strada", "ddenumire_Localitate",
                                        "dcod_Localitate", "ddenumire_Judet", "dcod_Judet",
                                        "dcod_JudetAuto", "dtara", "ddetalii_Adresa", "dcod_Postal"}));

    // Only the v9 address serves.
    const std::string query = R"([{"cui":12345674, "data":"2026-03-29"}])";
    for (const char *path : {"/api/PlatitorTvaRest/v8/tva", "/api/PlatitorTvaRest/v9/tvaX", "/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(post(Role::Taxpayer, path, query, "application/json")->status, 404);
    }
    EXPECT_EQ(get(Role::Taxpayer, "/api/PlatitorTvaRest/v9/tva")->status, 404);
}

std::string callbackAddress()
{
    return SandboxTest::sandbox().baseUrl(Role::Callback) + "/AnafApi/v1/CallBack";
}

std::string authorizeTarget(const std::string &clientId, const std::string &redirect)
{
    return "/anaf-oauth2/v1/authorize?response_type=code&token_content_type=jwt&client_id=" +
           clientId + "&redirect_uri=" + redirect;
}

// A fresh code for ana's client, by her qualified certificate.
std::string freshCode()
{
    auto answer = SandboxTest::client(Role::Oauth, "ana").Get(authorizeTarget(anaClient, callbackAddress()));
    std::string location = answer->get_header_value("Location");
    return location.substr(location.find("code=") + 5);
}

httplib::Result tokenRequest(const std::string &form)
{
    return SandboxTest::post(Role::Oauth, "/anaf-oauth2/v1/token", form,
                             "application/x-www-form-urlencoded");
}

// A fresh token pair for ana's client, so that the demo's own tokens stay usable.
nlohmann::json freshTokens()
{
    return SandboxTest::json(tokenRequest("code=" + freshCode() + "&client_id=" + anaClient +
                                          "&client_secret=" + anaSecret +
                                          "&grant_type=authorization_code"));
}

TEST_F(OtherServices, authorization_code_flow_yields_tokens_the_api_accepts)
{
    const std::string callback = callbackAddress();
    auto probe = get(Role::Callback, "/AnafApi/v1/CallBack");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);

    auto authorize = client(Role::Oauth, "ana").Get(authorizeTarget(anaClient, callback));
    ASSERT_TRUE(authorize) << httplib::to_string(authorize.error());
    ASSERT_EQ(authorize->status, 302);
    std::string location = authorize->get_header_value("Location");
    ASSERT_EQ(location.rfind(callback + "?code=", 0), 0u) << location;

    // Following the redirect, as the client does, reaches the receiver, which hands the code back.
    auto received = get(Role::Callback, location.substr(sandbox().baseUrl(Role::Callback).size()));
    ASSERT_TRUE(received);
    std::string code = json(received)["code"];
    EXPECT_EQ(code, location.substr(location.find("code=") + 5));

    const std::string form = "response_type=token&token_content_type=jwt&code=" + code +
                             "&client_id=" + anaClient + "&client_secret=" + anaSecret +
                             "&redirect_uri=" + callback + "&grant_type=authorization_code";
    auto token = tokenRequest(form);
    ASSERT_TRUE(token);
    ASSERT_EQ(token->status, 200) << token->body;
    auto tokens = json(token);
    EXPECT_EQ(tokens["token_type"], "Bearer");
    EXPECT_GT(tokens["expires_in"].get<long long>(), 0);
    const std::string access = tokens["access_token"];
    auto hello = get(Role::Api, "/TestOauth/jaxrs/hello?name=Test", bearer(access));
    EXPECT_EQ(hello->status, 200);
    EXPECT_EQ(hello->get_header_value("Content-Type"), "text/plain");
    EXPECT_EQ(hello->body, "Salut Test");

    auto again = tokenRequest(form);
    EXPECT_EQ(again->status, 400) << "a code is good once";
}

TEST_F(OtherServices, authorization_wants_a_qualified_certificate_and_the_registered_callback)
{
    struct Case {
        const char *name;
        const char *certificate;
        std::string target;
        int status; // 0: the handshake fails
        const char *error;
    };
    const Case cases[] = {
        {"no certificate", "", authorizeTarget(anaClient, callbackAddress()), 403, ""},
        {"certificate of another authority", "foreign", authorizeTarget(anaClient, callbackAddress()), 0, ""},
        {"another callback", "ana", authorizeTarget(anaClient, "https://127.0.0.1:1/cb"), 400, "invalid_request"},
        {"callback on another path", "ana",
         authorizeTarget(anaClient, sandbox().baseUrl(Role::Callback) + "/elsewhere"), 400, "invalid_request"},
        {"unknown client", "ana", authorizeTarget("no-such-client", callbackAddress()), 400, "invalid_client"},
        {"no redirect", "ana", "/anaf-oauth2/v1/authorize?response_type=code&client_id=" + anaClient, 400,
         "invalid_request"},
        {"callback by its host name", "ana",
         authorizeTarget(anaClient, "https://localhost:" + std::to_string(sandbox().port(Role::Callback)) +
                                        "/AnafApi/v1/CallBack"),
         302, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = client(Role::Oauth, c.certificate).Get(c.target);
        if (c.status == 0) {
            EXPECT_FALSE(answer);
            continue;
        }
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->has_header("Location"), c.status == 302) << "no redirect anywhere else";
        if (*c.error) {
            EXPECT_EQ(json(answer)["error"], c.error);
        }
    }
    // The token endpoint asks for no certificate.
    EXPECT_EQ(tokenRequest("grant_type=refresh_token&client_id=" + anaClient + "&client_secret=" +
                           anaSecret + "&refresh_token=none")->status,
              400);
}

TEST_F(OtherServices, refresh_rotates_both_tokens_and_spends_the_old_refresh_token)
{
    auto grant = [](const std::string &refresh, const std::string &secret) {
        return tokenRequest("response_type=token&client_id=" + anaClient + "&client_secret=" + secret +
                            "&refresh_token=" + refresh + "&grant_type=refresh_token");
    };
    auto first = freshTokens();
    auto refreshed = grant(first["refresh_token"], anaSecret);
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200) << refreshed->body;
    auto second = json(refreshed);
    EXPECT_NE(second["access_token"], first["access_token"]);
    EXPECT_NE(second["refresh_token"], first["refresh_token"]);
    EXPECT_EQ(get(Role::Api, "/TestOauth/jaxrs/hello", bearer(second["access_token"]))->status, 200);

    EXPECT_EQ(grant(first["refresh_token"], anaSecret)->status, 400);
    EXPECT_EQ(grant(second["refresh_token"], anaSecret)->status, 200);
}

TEST_F(OtherServices, wrong_client_secret_is_400_invalid_client_in_the_form_and_in_basic)
{
    const std::string refresh = freshTokens()["refresh_token"];
    auto inForm = tokenRequest("client_id=" + anaClient + "&client_secret=wrong&refresh_token=" +
                               refresh + "&grant_type=refresh_token");
    httplib::Client oauth = client(Role::Oauth);
    oauth.set_basic_auth(anaClient, "wrong");
    auto inBasic = oauth.Post("/anaf-oauth2/v1/token", "refresh_token=" + refresh + "&grant_type=refresh_token",
                              "application/x-www-form-urlencoded");
    for (const auto *answer : {&inForm, &inBasic}) {
        ASSERT_TRUE(*answer);
        EXPECT_EQ((*answer)->status, 400);
        EXPECT_EQ(json(*answer)["error"], "invalid_client");
    }
    oauth.set_basic_auth(anaClient, anaSecret);
    EXPECT_EQ(oauth.Post("/anaf-oauth2/v1/token", "refresh_token=" + refresh + "&grant_type=refresh_token",
                         "application/x-www-form-urlencoded")
                  ->status,
              200)
        << "the refused attempts did not spend the refresh token";
}

TEST_F(OtherServices, revoked_tokens_are_refused_afterwards)
{
    auto tokens = freshTokens();
    const std::string access = tokens["access_token"];
    const std::string refresh = tokens["refresh_token"];
    auto revoke = [](const std::string &token, const std::string &secret) {
        return SandboxTest::post(Role::Oauth, "/anaf-oauth2/v1/revoke",
                                 "token=" + token + "&client_id=" + anaClient + "&client_secret=" + secret,
                                 "application/x-www-form-urlencoded");
    };
    auto refused = revoke(access, "wrong");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(json(refused)["error"], "invalid_client");
    EXPECT_EQ(get(Role::Api, "/TestOauth/jaxrs/hello", bearer(access))->status, 200);

    EXPECT_EQ(revoke(access, anaSecret)->status, 200);
    EXPECT_EQ(revoke(refresh, anaSecret)->status, 200);
    EXPECT_EQ(revoke("never-issued", anaSecret)->status, 200) << "revocation tells nothing";
    EXPECT_NE(get(Role::Api, "/TestOauth/jaxrs/hello", bearer(access))->status, 200);
    EXPECT_EQ(tokenRequest("client_id=" + anaClient + "&client_secret=" + anaSecret +
                           "&refresh_token=" + refresh + "&grant_type=refresh_token")
                  ->status,
              400);
}

TEST_F(OtherServices, a_revocation_holds_after_a_restart)
{
    std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-sandbox-revoke");
    Options options;
    options.stateFolder = folder;
    options.receivedInvoices = 0;
    auto serving = [&](Sandbox &box, Role role) {
        httplib::Client http(box.baseUrl(role));
        http.set_ca_cert_path(box.caFile().c_str());
        http.enable_server_certificate_verification(true);
        return http;
    };
    std::string refresh;
    {
        Sandbox first(options);
        first.start();
        auto tokens = serving(first, Role::Oauth)
                          .Post("/anaf-oauth2/v1/token",
                                "client_id=" + anaClient + "&client_secret=" + anaSecret +
                                    "&refresh_token=tvk-demo-rt-ana&grant_type=refresh_token",
                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(tokens);
        refresh = json(tokens)["refresh_token"];
        auto revoked = serving(first, Role::Oauth)
                           .Post("/anaf-oauth2/v1/revoke",
                                 "token=" + refresh + "&client_id=" + anaClient + "&client_secret=" + anaSecret,
                                 "application/x-www-form-urlencoded");
        ASSERT_TRUE(revoked);
        EXPECT_EQ(revoked->status, 200);
    }
    Sandbox second(options);
    second.start();
    auto again = serving(second, Role::Oauth)
                     .Post("/anaf-oauth2/v1/token",
                           "client_id=" + anaClient + "&client_secret=" + anaSecret + "&refresh_token=" +
                               refresh + "&grant_type=refresh_token",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);
    second.stop();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarvokin::sandbox::test
