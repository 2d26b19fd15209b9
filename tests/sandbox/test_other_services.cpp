#include <thread>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"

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

TEST_F(OtherServices, authorization_code_flow_yields_tokens_the_api_accepts)
{
    const std::string callback = sandbox().baseUrl(Role::Callback) + "/AnafApi/v1/CallBack";
    auto probe = get(Role::Callback, "/AnafApi/v1/CallBack");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);

    auto authorize = get(Role::Oauth, "/anaf-oauth2/v1/authorize?response_type=code&"
                                      "token_content_type=jwt&client_id=" +
                                          anaClient + "&redirect_uri=" + callback);
    ASSERT_TRUE(authorize);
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
    auto token = post(Role::Oauth, "/anaf-oauth2/v1/token", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(token);
    ASSERT_EQ(token->status, 200) << token->body;
    auto tokens = json(token);
    EXPECT_EQ(tokens["token_type"], "Bearer");
    EXPECT_GT(tokens["expires_in"].get<long long>(), 0);
    const std::string access = tokens["access_token"];
    EXPECT_EQ(get(Role::Api, "/TestOauth/jaxrs/hello?name=Test", bearer(access))->status, 200);

    auto again = post(Role::Oauth, "/anaf-oauth2/v1/token", form, "application/x-www-form-urlencoded");
    EXPECT_EQ(again->status, 400) << "a code is good once";
}

TEST_F(OtherServices, refresh_rotates_both_tokens_and_spends_the_old_refresh_token)
{
    auto grant = [](const std::string &refresh, const std::string &secret) {
        return post(Role::Oauth, "/anaf-oauth2/v1/token",
                    "response_type=token&client_id=" + anaClient + "&client_secret=" + secret +
                        "&refresh_token=" + refresh + "&grant_type=refresh_token",
                    "application/x-www-form-urlencoded");
    };
    // Start from a fresh pair, so the demo's own refresh token stays usable.
    auto code = get(Role::Oauth, "/anaf-oauth2/v1/authorize?response_type=code&client_id=" +
                                     anaClient + "&redirect_uri=https://127.0.0.1:1/cb");
    std::string location = code->get_header_value("Location");
    auto first = json(post(Role::Oauth, "/anaf-oauth2/v1/token",
                           "code=" + location.substr(location.find("code=") + 5) + "&client_id=" +
                               anaClient + "&client_secret=" + anaSecret +
                               "&grant_type=authorization_code",
                           "application/x-www-form-urlencoded"));

    auto refreshed = grant(first["refresh_token"], anaSecret);
    ASSERT_TRUE(refreshed);
    ASSERT_EQ(refreshed->status, 200) << refreshed->body;
    auto second = json(refreshed);
    EXPECT_NE(second["access_token"], first["access_token"]);
    EXPECT_NE(second["refresh_token"], first["refresh_token"]);
    EXPECT_EQ(get(Role::Api, "/TestOauth/jaxrs/hello", bearer(second["access_token"]))->status, 200);

    EXPECT_EQ(grant(first["refresh_token"], anaSecret)->status, 400);
    EXPECT_EQ(grant(second["refresh_token"], "wrong-secret")->status, 401);
    EXPECT_EQ(grant(second["refresh_token"], anaSecret)->status, 200);
}

TEST_F(OtherServices, etransport_notification_gets_a_uit_and_moves_to_ok)
{
    const std::string declaration =
        "<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\" codDeclarant=\"12345674\" "
        "refDeclarant=\"T-1\"><notificare codTipOperatiune=\"30\"/></eTransport>";
    auto upload = post(Role::Api, "/test/ETRANSPORT/ws/v1/upload/ETRANSP/12345674/2", declaration,
                       "application/xml", bearer());
    ASSERT_TRUE(upload);
    auto accepted = json(upload);
    EXPECT_EQ(accepted["ExecutionStatus"], 0);
    EXPECT_EQ(accepted["dateResponse"].get<std::string>().size(), 12u);
    std::string uit = accepted["UIT"];
    EXPECT_EQ(uit.size(), 16u);
    std::string index = std::to_string(accepted["index_incarcare"].get<long long>());

    nlohmann::json state;
    for (int attempt = 0; attempt < 300; ++attempt) {
        state = json(get(Role::Api, "/test/ETRANSPORT/ws/v1/stareMesaj/" + index, bearer()));
        if (state["stare"] != "in prelucrare")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(state["stare"], "ok");
    EXPECT_FALSE(state.contains("Errors"));

    // A correction names the UIT and gets none of its own; the public host needs no token.
    const std::string correction =
        "<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\" codDeclarant=\"12345674\">"
        "<notificare codTipOperatiune=\"30\"><corectie uit=\"" + uit + "\"/></notificare></eTransport>";
    auto corrected = json(post(Role::Etransport, "/test/ETRANSPORT/ws/v1/upload/ETRANSP/12345674/2",
                               correction, "application/xml"));
    EXPECT_EQ(corrected["ExecutionStatus"], 0);
    EXPECT_FALSE(corrected.contains("UIT"));

    auto list = json(get(Role::Api, "/test/ETRANSPORT/ws/v1/lista/5/12345674", bearer()));
    ASSERT_TRUE(list["mesaje"].is_array());
    bool listed = false;
    for (const auto &message : list["mesaje"])
        listed = listed || message["uit"] == uit;
    EXPECT_TRUE(listed) << list.dump();
}

TEST_F(OtherServices, etransport_refusals_and_nok_states)
{
    auto notXml = json(post(Role::Api, "/prod/ETRANSPORT/ws/v1/upload/ETRANSP/12345674/2", "nope",
                            "application/xml", bearer()));
    EXPECT_EQ(notXml["ExecutionStatus"], 1);
    EXPECT_TRUE(notXml["Errors"][0]["errorMessage"].is_string());

    const std::string deletion = "<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\">"
                                 "<stergere uit=\"NOSUCHUIT0000000\"/></eTransport>";
    auto accepted = json(post(Role::Api, "/prod/ETRANSPORT/ws/v1/upload/ETRANSP/12345674/2", deletion,
                              "application/xml", bearer()));
    ASSERT_EQ(accepted["ExecutionStatus"], 0);
    std::string index = std::to_string(accepted["index_incarcare"].get<long long>());
    nlohmann::json state;
    for (int attempt = 0; attempt < 300; ++attempt) {
        state = json(get(Role::Api, "/prod/ETRANSPORT/ws/v1/stareMesaj/" + index, bearer()));
        if (state["stare"] != "in prelucrare")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(state["stare"], "nok");
    EXPECT_TRUE(state["Errors"][0]["errorMessage"].is_string());

    auto empty = json(get(Role::Api, "/prod/ETRANSPORT/ws/v1/lista/3/87654321", bearer()));
    EXPECT_EQ(empty["Errors"][0]["errorMessage"], "Nu exista mesaje in ultimele 3 zile");
    auto tooMany = json(get(Role::Api, "/prod/ETRANSPORT/ws/v1/lista/61/12345674", bearer()));
    EXPECT_EQ(tooMany["ExecutionStatus"], 1);
}

} // namespace
} // namespace tarvokin::sandbox::test
