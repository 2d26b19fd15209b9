#include <fstream>

#include <gtest/gtest.h>

#include "sandbox/realistic_state.h"
#include "sandbox_fixture.h"
#include "tests/support/temporary_folder.h"

namespace tarvokin::sandbox::test {
namespace {

using Listeners = SandboxTest;

struct RoleProbe {
    Role role;
    const char *method;
    const char *target;
    bool withToken;
    int status;
    const char *bodyFragment;
};

// Each role at its own address, answering its own service and only that.
TEST_F(Listeners, each_role_answers_its_own_service_at_its_own_address)
{
    const std::string taxpayerBody = R"([{"cui":12345674, "data":"2026-03-29"}])";
    const RoleProbe probes[] = {
        {Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj?id_incarcare=7", true, 200, "Nu exista factura"},
        {Role::ApiCert, "GET", "/prod/FCTEL/rest/stareMesaj?id_incarcare=7", false, 200, "Nu exista factura"},
        {Role::Public, "POST", "/prod/FCTEL/rest/validare/FACT1", false, 200, "\"stare\":\"nok\""},
        {Role::Public, "GET", "/prod/FCTEL/rest/stareMesaj?id_incarcare=7", false, 404, ""},
        {Role::Etransport, "GET", "/prod/ETRANSPORT/ws/v1/stareMesaj/1", true, 200, "ExecutionStatus"},
        {Role::Oauth, "GET", "/anaf-oauth2/v1/authorize", false, 400, "invalid_request"},
        {Role::Callback, "GET", "/AnafApi/v1/CallBack", false, 200, "callback"},
        {Role::Time, "GET", "/api/Time/current/zone?timeZone=Europe/Bucharest", false, 200, "\"dateTime\""},
        {Role::WorldTime, "GET", "/api/timezone/Europe/Bucharest", false, 200, "\"datetime\""},
        {Role::Taxpayer, "POST", "/api/PlatitorTvaRest/v9/tva", false, 200, "\"SUCCESS\""},
    };
    for (const auto &probe : probes) {
        SCOPED_TRACE(roleName(probe.role) + " " + probe.target);
        httplib::Client http = client(probe.role, probe.role == Role::ApiCert ? "ana" : "");
        httplib::Headers headers = probe.withToken ? bearer() : httplib::Headers{};
        auto answer = std::string(probe.method) == "GET"
                          ? http.Get(probe.target, headers)
                          : http.Post(probe.target, headers,
                                      probe.role == Role::Taxpayer ? taxpayerBody : "x",
                                      probe.role == Role::Taxpayer ? "application/json" : "text/plain");
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, probe.status);
        EXPECT_NE(answer->body.find(probe.bodyFragment), std::string::npos) << answer->body;
    }
    EXPECT_EQ(sandbox().baseUrl(Role::WorldTime).rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(sandbox().baseUrl(Role::Api).rfind("https://127.0.0.1:", 0), 0u);
}

TEST_F(Listeners, https_is_refused_by_a_client_that_does_not_trust_the_sandbox_ca)
{
    httplib::Client stranger(sandbox().baseUrl(Role::Time));
    stranger.set_ca_cert_path("/etc/ssl/certs/ca-certificates.crt");
    stranger.enable_server_certificate_verification(true);
    auto answer = stranger.Get("/api/Time/current/zone?timeZone=Europe/Bucharest");
    EXPECT_FALSE(answer);
}

TEST_F(Listeners, api_refuses_missing_and_unknown_tokens_with_401)
{
    const std::string target = "/prod/FCTEL/rest/stareMesaj?id_incarcare=1";
    for (const auto &headers : {httplib::Headers{}, bearer("not-a-token"), bearer("")}) {
        auto answer = get(Role::Api, target, headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 401);
    }
    auto ion = get(Role::Api, target, bearer("tvk-demo-at-ion"));
    ASSERT_TRUE(ion);
    EXPECT_EQ(ion->status, 200);
}

TEST_F(Listeners, client_certificate_listener_accepts_only_the_qualified_authority_and_logs_the_serial)
{
    const std::string target = "/prod/FCTEL/rest/stareMesaj?id_incarcare=1";
    auto without = client(Role::ApiCert).Get(target);
    EXPECT_FALSE(without) << "a handshake without a client certificate must fail";
    auto foreign = client(Role::ApiCert, "foreign").Get(target);
    EXPECT_FALSE(foreign) << "a certificate of another authority must be refused";

    auto ana = client(Role::ApiCert, "ana").Get(target);
    ASSERT_TRUE(ana) << httplib::to_string(ana.error());
    EXPECT_EQ(ana->status, 200);
    auto log = sandbox().script().requests(Role::ApiCert);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].clientCertificateSerial, "1A2B3C4D01");
    EXPECT_EQ(sandbox().pki().client("ana").serialHex, "1A2B3C4D01");
    EXPECT_TRUE(std::filesystem::exists(sandbox().pki().client("expired").pkcs12File));
}

TEST_F(Listeners, scripted_answers_come_in_order_then_the_standing_one)
{
    Script &script = sandbox().script();
    const std::string path = "/prod/FCTEL/rest/upload";
    Answer first = Answer::text(503, "busy");
    first.statusText = "Server Busy";
    first.headers.emplace_back("Retry-After", "3");
    script.enqueue(Role::Api, "POST", path, first);
    script.enqueue(Role::Api, "POST", path, Answer::xml(200, "<header index_incarcare=\"9\"/>"));
    script.always(Role::Api, "POST", path, Answer::json(400, {{"message", "standing"}}));

    auto one = post(Role::Api, path + "?standard=UBL", "<a/>", "application/xml");
    auto two = post(Role::Api, path + "?standard=UBL", "<a/>", "application/xml");
    auto three = post(Role::Api, path + "?standard=UBL", "<a/>", "application/xml");
    auto four = post(Role::Api, path + "?standard=UBL", "<a/>", "application/xml");
    ASSERT_TRUE(one && two && three && four);
    EXPECT_EQ(one->status, 503);
    EXPECT_EQ(one->reason, "Server Busy");
    EXPECT_EQ(one->body, "busy");
    EXPECT_EQ(one->get_header_value("Retry-After"), "3");
    EXPECT_EQ(two->status, 200);
    EXPECT_EQ(two->get_header_value("Content-Type"), "application/xml");
    EXPECT_EQ(three->status, 400);
    EXPECT_EQ(four->status, 400);
    EXPECT_EQ(script.pendingAnswers(), 0u);
}

TEST_F(Listeners, scripted_answer_for_one_role_does_not_answer_another)
{
    sandbox().script().enqueue(Role::Public, "POST", "/prod/FCTEL/rest/validare/FACT1",
                               Answer::text(418, "public only"));
    auto api = post(Role::Api, "/prod/FCTEL/rest/validare/FACT1", "<a/>", "text/plain", bearer());
    auto pub = post(Role::Public, "/prod/FCTEL/rest/validare/FACT1", "<a/>", "text/plain");
    ASSERT_TRUE(api && pub);
    EXPECT_EQ(api->status, 200);
    EXPECT_EQ(pub->status, 418);
}

TEST_F(Listeners, log_keeps_method_path_raw_query_headers_and_body)
{
    sandbox().setMode(Mode::Scripted);
    httplib::Headers headers = bearer("abc");
    headers.emplace("X-Probe", "1");
    auto answer = post(Role::Api, "/test/FCTEL/rest/upload?standard=UBL&cif=123&autofactura=DA",
                       std::string("<x>\xC8\x98</x>"), "application/xml", headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 404) << "scripted mode answers nothing unscripted";

    auto log = sandbox().script().requests();
    ASSERT_EQ(log.size(), 1u);
    const RequestRecord &record = log[0];
    EXPECT_EQ(record.role, Role::Api);
    EXPECT_EQ(record.method, "POST");
    EXPECT_EQ(record.path, "/test/FCTEL/rest/upload");
    EXPECT_EQ(record.rawQuery, "standard=UBL&cif=123&autofactura=DA");
    EXPECT_EQ(record.param("cif"), "123");
    EXPECT_EQ(record.header("authorization"), "Bearer abc");
    EXPECT_EQ(record.header("X-Probe"), "1");
    EXPECT_EQ(record.header("Content-Type"), "application/xml");
    EXPECT_EQ(record.body, "<x>\xC8\x98</x>");
    EXPECT_FALSE(record.clientCertificateSerial);
}

TEST_F(Listeners, dropped_connection_gives_the_client_no_answer_on_https_and_http)
{
    sandbox().script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/descarcare", Answer::dropped());
    auto https = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=1", bearer());
    EXPECT_FALSE(https);

    sandbox().script().enqueue(Role::WorldTime, "GET", "/api/timezone/Europe/Bucharest",
                               Answer::dropped());
    auto http = get(Role::WorldTime, "/api/timezone/Europe/Bucharest");
    EXPECT_FALSE(http);

    // The listener goes on serving after a drop.
    auto after = get(Role::WorldTime, "/api/timezone/Europe/Bucharest");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST_F(Listeners, delayed_answer_still_arrives_whole)
{
    Answer slow = Answer::json(200, {{"dateTime", "2026-03-29T14:05:07.1234567"}});
    slow.delay = std::chrono::milliseconds(200);
    sandbox().script().enqueue(Role::Time, "GET", "/api/Time/current/zone", slow);
    auto answer = get(Role::Time, "/api/Time/current/zone?timeZone=Europe/Bucharest");
    ASSERT_TRUE(answer);
    EXPECT_EQ(json(answer)["dateTime"], "2026-03-29T14:05:07.1234567");
}

TEST_F(Listeners, calls_beyond_the_limit_per_minute_get_429_on_the_api)
{
    sandbox().setCallsPerMinute(2);
    const std::string target = "/prod/FCTEL/rest/stareMesaj?id_incarcare=1";
    EXPECT_EQ(get(Role::Api, target, bearer())->status, 200);
    EXPECT_EQ(get(Role::Api, target, bearer())->status, 200);
    EXPECT_EQ(get(Role::Api, target, bearer())->status, 429);
    // The public services are not counted.
    EXPECT_EQ(post(Role::Public, "/prod/FCTEL/rest/validare/FACT1", "x", "text/plain")->status, 200);
}

TEST_F(Listeners, restart_on_the_same_folder_keeps_certificates_and_uploads)
{
    std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-sandbox-restart");
    Options options;
    options.stateFolder = folder;
    options.processingDelay = std::chrono::milliseconds(0);
    options.receivedInvoices = 0;

    std::string index;
    std::string caText;
    {
        Sandbox first(options);
        first.start();
        httplib::Client api(first.baseUrl(Role::Api));
        api.set_ca_cert_path(first.caFile().c_str());
        auto upload = api.Post("/prod/FCTEL/rest/upload?standard=UBL&cif=12345674", bearer(),
                               fixture("invoice.xml"), "application/xml");
        ASSERT_TRUE(upload);
        index = xmlAttributes(upload->body)["index_incarcare"];
        std::ifstream in(first.caFile());
        caText.assign(std::istreambuf_iterator<char>(in), {});
    }
    Sandbox second(options);
    second.start();
    std::ifstream in(second.caFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), caText);
    httplib::Client api(second.baseUrl(Role::Api));
    api.set_ca_cert_path(second.caFile().c_str());
    api.enable_server_certificate_verification(true);
    auto state = api.Get("/prod/FCTEL/rest/stareMesaj?id_incarcare=" + index, bearer());
    ASSERT_TRUE(state);
    EXPECT_EQ(xmlAttributes(state->body)["stare"], "ok");
    second.stop();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tarvokin::sandbox::test
