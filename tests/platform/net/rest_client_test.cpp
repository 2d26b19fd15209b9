// The REST client against the sandbox over HTTPS on loopback: addresses, parameters, bodies, the
// settings that stay on the shared objects, statuses, failures and the reset.
#include "platform/net/http_status_error.h"
#include "platform/net/net_error.h"
#include "platform/net/rest_client.h"
#include "platform/net/rest_request.h"
#include "platform/net/rest_response.h"
#include "tests/support/local_sandbox.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace tarvokin;
using namespace tarvokin::net;
using namespace tarvokin::testsupport;
using ::testing::AllOf;
using ::testing::Property;
using ::testing::ResultOf;
using sandbox::Answer;
using sandbox::RequestRecord;
using sandbox::Role;

namespace {

class RestClientTest : public ::testing::Test {
protected:
    sandbox::Sandbox &box = testsupport::LocalSandbox::get();
    RestClient client;
    RestResponse response;
    RestRequest request{client, response};

    void SetUp() override
    {
        box.script().clear();
        client.setBaseUrl(box.baseUrl(Role::Api));
        client.setTls(TlsSettings{box.caFile(), {}, {}});
    }

    void answer(const std::string &method, const std::string &path, Answer a = Answer::text(200, "ok"))
    {
        box.script().enqueue(Role::Api, method, path, std::move(a));
    }

    RequestRecord last() const
    {
        auto log = box.script().requests();
        if (log.empty())
            throw std::runtime_error("nothing arrived");
        return log.back();
    }

    // The message of what execute() throws, or "" when it does not.
    std::string failure()
    {
        try {
            request.execute();
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

TEST_F(RestClientTest, a_resource_with_or_without_its_slash_reaches_the_same_path)
{
    for (const char *resource : {"/prod/FCTEL/rest/stareMesaj", "prod/FCTEL/rest/stareMesaj"}) {
        answer("GET", "/prod/FCTEL/rest/stareMesaj");
        request.setResource(resource);
        request.execute();
        EXPECT_EQ(response.statusCode(), 200) << resource;
        EXPECT_EQ(last().path, "/prod/FCTEL/rest/stareMesaj") << resource;
    }
    // The whole address in the base and no resource, as the time readings send it.
    answer("GET", "/api/Time/current/zone");
    client.setBaseUrl(box.baseUrl(Role::Api) + "/api/Time/current/zone?timeZone=Europe/Bucharest");
    request.setResource("");
    request.execute();
    EXPECT_EQ(last().path, "/api/Time/current/zone");
    EXPECT_EQ(last().rawQuery, "timeZone=Europe/Bucharest");
}

TEST_F(RestClientTest, query_values_with_separators_arrive_intact_and_join_an_existing_query)
{
    answer("GET", "/p");
    request.setResource("p?fixed=1");
    request.addParameter("id_incarcare", "5001000001");
    request.addParameter("name", "Test Hello App!");
    request.addParameter("tricky", "a&b=c #d+e/ș");
    request.execute();
    RequestRecord r = last();
    EXPECT_EQ(r.param("fixed"), "1");
    EXPECT_EQ(r.param("id_incarcare"), "5001000001");
    EXPECT_EQ(r.param("name"), "Test Hello App!");
    EXPECT_EQ(r.param("tricky"), "a&b=c #d+e/ș");
    EXPECT_EQ(r.rawQuery, "fixed=1&id_incarcare=5001000001&name=Test%20Hello%20App%21&tricky=a%26b%3Dc%20%23d%2Be%2F%C8%99");
}

TEST_F(RestClientTest, a_post_without_body_sends_its_parameters_as_a_form_and_one_with_a_body_in_the_query)
{
    answer("POST", "/anaf-oauth2/v1/token");
    request.setMethod(RestMethod::Post);
    request.setResource("/anaf-oauth2/v1/token");
    request.addParameter("grant_type", "refresh_token");
    request.addParameter("client_secret", "s&t=u v");
    request.execute();
    RequestRecord form = last();
    EXPECT_EQ(form.rawQuery, "");
    EXPECT_EQ(form.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.body, "grant_type=refresh_token&client_secret=s%26t%3Du%20v");
    EXPECT_EQ(form.param("client_secret"), "s&t=u v");

    answer("POST", "/prod/FCTEL/rest/upload");
    request.clearParameters();
    request.setResource("/prod/FCTEL/rest/upload");
    request.addParameter("standard", "UBL");
    request.addParameter("cif", "12345674");
    request.addBody("<Invoice>Roșu</Invoice>", "application/xml");
    request.execute();
    RequestRecord upload = last();
    EXPECT_EQ(upload.rawQuery, "standard=UBL&cif=12345674");
    EXPECT_EQ(upload.header("Content-Type"), "application/xml");
    EXPECT_EQ(upload.body, "<Invoice>Roșu</Invoice>");
}

TEST_F(RestClientTest, settings_left_by_one_operation_go_out_with_the_next)
{
    client.setContentType("text/plain");
    request.setAccept("application/xml");
    request.addParameter("Authorization", "Bearer tvk a&b", RestParameter::Kind::Header);
    request.addParameter("id", "1");
    answer("GET", "/first");
    request.setResource("/first");
    request.execute();

    // The next operation changes only its resource and method, and adds a body.
    answer("POST", "/second");
    request.setResource("/second");
    request.setMethod(RestMethod::Post);
    request.addBody("x", "");
    request.execute();
    RequestRecord second = last();
    EXPECT_EQ(second.header("Accept"), "application/xml");
    EXPECT_EQ(second.header("Authorization"), "Bearer tvk a&b");
    EXPECT_EQ(second.param("id"), "1");
    EXPECT_EQ(second.header("Content-Type"), "text/plain"); // the client's, as the body names none

    // A GET after it: the body left on the request does not go out, the rest does.
    answer("GET", "/third");
    request.setResource("/third");
    request.setMethod(RestMethod::Get);
    request.execute();
    RequestRecord third = last();
    EXPECT_EQ(third.body, "");
    EXPECT_EQ(third.param("id"), "1");
    EXPECT_TRUE(request.hasBody());
}

TEST_F(RestClientTest, redirects_are_followed_to_the_last_answer)
{
    Answer moved = Answer::text(302, "");
    moved.headers.emplace_back("Location", box.baseUrl(Role::Api) + "/landing?code=abc");
    answer("GET", "/anaf-oauth2/v1/authorize", moved);
    answer("GET", "/landing", Answer::text(200, "{\"code\":\"abc\"}", "application/json"));
    request.setResource("/anaf-oauth2/v1/authorize");
    request.execute();
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(response.content(), "{\"code\":\"abc\"}");
    EXPECT_EQ(response.fullRequestUri(), box.baseUrl(Role::Api) + "/landing?code=abc");
    EXPECT_EQ(box.script().requests().size(), 2u);
}

TEST_F(RestClientTest, redirects_keep_their_scheme_and_a_redirected_post_keeps_its_method_and_body)
{
    auto moved = [](int status, const std::string &to) {
        // With a body of its own, which is not the answer's.
        Answer a = Answer::text(status, "<html><body>Moved</body></html>", "text/html");
        a.headers.emplace_back("Location", to);
        return a;
    };
    const std::string secure = box.baseUrl(Role::Api);
    const std::string plain = box.baseUrl(Role::WorldTime);
    const std::string refusedSecure = "redirects are followed only from https to https";

    // https to http: refused before anything goes to the plain address.
    answer("GET", "/p", moved(302, plain + "/landing"));
    request.setResource("/p");
    EXPECT_NE(failure().find(refusedSecure), std::string::npos);
    EXPECT_TRUE(box.script().requests(Role::WorldTime).empty());

    // A plain address (the secondary time service) follows http to http only.
    client.setBaseUrl(plain);
    box.script().enqueue(Role::WorldTime, "GET", "/p", moved(301, plain + "/landing"));
    box.script().enqueue(Role::WorldTime, "GET", "/landing", Answer::text(200, "aici"));
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(response.content(), "aici");
    box.script().enqueue(Role::WorldTime, "GET", "/p", moved(302, secure + "/landing"));
    EXPECT_NE(failure().find("redirects are followed only from http to http"), std::string::npos);

    // 301, 302 and 303 on a POST: posted again, the same body, never turned into a GET.
    client.setBaseUrl(secure);
    request.setMethod(RestMethod::Post);
    request.addBody("<Invoice/>", "application/xml");
    for (int status : {301, 302, 303, 307, 308}) {
        box.script().clear();
        answer("POST", "/p", moved(status, "/landing"));
        answer("POST", "/landing", Answer::text(200, "primit"));
        EXPECT_EQ(failure(), "") << status;
        auto log = box.script().requests();
        ASSERT_EQ(log.size(), 2u) << status;
        EXPECT_EQ(log[1].method, "POST") << status;
        EXPECT_EQ(log[1].body, "<Invoice/>") << status;
        EXPECT_EQ(response.statusCode(), 200) << status;
        EXPECT_EQ(response.content(), "primit") << status;
    }

    // A chain that never ends stops after 10 redirects.
    box.script().clear();
    box.script().always(Role::Api, "POST", "/p", moved(307, "/p"));
    EXPECT_TRUE(failure().starts_with("REST request failed: "));
    EXPECT_EQ(box.script().requests().size(), 11u);
}

TEST_F(RestClientTest, statuses_below_500_are_returned_and_500_up_raise_the_status_line)
{
    answer("GET", "/p", Answer::text(401, "neautorizat"));
    request.setResource("/p");
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(response.statusCode(), 401);
    EXPECT_EQ(response.statusText(), "Unauthorized");
    EXPECT_EQ(response.content(), "neautorizat");

    Answer busy = Answer::text(503, "try later");
    answer("GET", "/p", busy);
    EXPECT_THAT([&] { request.execute(); },
                Throws<HttpStatusError>(AllOf(Property(&HttpStatusError::statusCode, 503),
                                              ResultOf([](const HttpStatusError &e) { return std::string(e.what()); },
                                                       "HTTP/1.1 503 Service Unavailable"))));
    busy.statusText = "Server Busy";
    answer("GET", "/p", busy);
    EXPECT_EQ(failure(), "HTTP/1.1 503 Server Busy");
    EXPECT_EQ(response.content(), "try later");
}

TEST_F(RestClientTest, interim_answers_and_trailers_are_not_the_answers_status_or_headers)
{
    testsupport::RawHttpServer server;
    client.setBaseUrl(server.baseUrl());
    request.setResource("/p");
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=ISO-8859-2\r\n"
                             "Transfer-Encoding: chunked\r\nTrailer: X\r\n\r\n";
    const std::pair<std::string, std::string> answers[] = {
        {head + "3\r\nRo\xBA\r\n0\r\nHTTP/1.1 503 Busy: x\r\n\r\n", "Roş"},
        {head + "0\r\nHTTP/1.1 503 Busy: x\r\n\r\n", ""},
        {"HTTP/1.1 100 Continue\r\n\r\n" + head + "3\r\nRo\xBA\r\n0\r\n\r\n", "Roş"},
    };
    for (const auto &[bytes, content] : answers) {
        server.enqueue({bytes});
        EXPECT_EQ(failure(), "");
        EXPECT_EQ(response.statusCode(), 200);
        EXPECT_EQ(response.statusLine(), "HTTP/1.1 200 OK");
        EXPECT_EQ(response.contentEncoding(), "ISO-8859-2");
        EXPECT_EQ(response.content(), content);
    }
}

TEST_F(RestClientTest, transport_failures_carry_the_prefix)
{
    request.setResource("/p");
    answer("GET", "/p", Answer::dropped());
    EXPECT_TRUE(failure().starts_with("REST request failed: ")) << failure();

    // A server the client does not trust: the system's authorities do not know the sandbox's.
    client.setTls(TlsSettings{});
    answer("GET", "/p");
    std::string untrusted = failure();
    EXPECT_TRUE(untrusted.starts_with("REST request failed: ")) << untrusted;
    EXPECT_NE(untrusted.find("certificate"), std::string::npos) << untrusted;

    client.setBaseUrl("https://127.0.0.1:1");
    client.setTls(TlsSettings{box.caFile(), {}, {}});
    std::string refused = failure();
    EXPECT_TRUE(refused.starts_with("REST request failed: ")) << refused;
}

TEST_F(RestClientTest, an_answer_later_than_the_read_time_out_fails_and_the_next_request_works)
{
    client.setReadTimeout(1000);
    Answer late = Answer::text(200, "late");
    late.delay = std::chrono::milliseconds(2500);
    answer("GET", "/slow", late);
    request.setResource("/slow");
    std::string message = failure();
    EXPECT_TRUE(message.starts_with("REST request failed: ")) << message;
    EXPECT_NE(message.find("read time-out"), std::string::npos) << message;

    answer("GET", "/quick");
    request.setResource("/quick");
    EXPECT_EQ(failure(), "");
    EXPECT_EQ(response.content(), "ok");
}

TEST_F(RestClientTest, requests_share_one_connection_and_carry_nothing_of_the_earlier_ones)
{
    Answer withCookie = Answer::text(200, "ok");
    withCookie.headers.emplace_back("Set-Cookie", "sesiune=abc; Path=/");
    answer("GET", "/p", withCookie);
    request.setResource("/p");
    request.addParameter("Authorization", "Bearer first", RestParameter::Kind::Header);
    request.execute();
    request.clearParameters();
    for (int i = 1; i < 50; ++i) {
        answer("GET", "/p");
        request.execute();
        ASSERT_EQ(response.statusCode(), 200);
        RequestRecord r = last();
        EXPECT_FALSE(r.header("Cookie")) << "request " << i;
        EXPECT_FALSE(r.header("Authorization")) << "request " << i;
    }
    EXPECT_EQ(client.session().connectionsOpened(), 1);

    // A request that may change something at the server never rides a kept connection.
    answer("POST", "/p");
    request.setMethod(RestMethod::Post);
    request.addBody("x", "text/plain");
    request.execute();
    EXPECT_EQ(client.session().connectionsOpened(), 2);

    // Other TLS settings, and the same CA file written again, connect afresh.
    request.setMethod(RestMethod::Get);
    std::filesystem::path copy = std::filesystem::temp_directory_path() / ("tarvokin-ca-" + std::to_string(getpid()) + ".crt");
    std::filesystem::copy_file(box.caFile(), copy, std::filesystem::copy_options::overwrite_existing);
    client.setTls(TlsSettings{copy, {}, {}});
    answer("GET", "/p");
    request.execute();
    answer("GET", "/p");
    request.execute();
    EXPECT_EQ(client.session().connectionsOpened(), 3);
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) + std::chrono::seconds(1));
    answer("GET", "/p");
    request.execute();
    EXPECT_EQ(client.session().connectionsOpened(), 4);
    std::filesystem::remove(copy);
}

TEST_F(RestClientTest, content_is_decoded_by_the_charset_the_answer_names)
{
    answer("GET", "/latin2", Answer::text(200, "Ro\xBAu", "text/plain; charset=ISO-8859-2"));
    request.setResource("/latin2");
    request.execute();
    EXPECT_EQ(response.content(), "Roşu");
    EXPECT_EQ(response.rawBytes(), "Ro\xBAu");
    EXPECT_EQ(response.contentType(), "text/plain");
    EXPECT_EQ(response.contentEncoding(), "ISO-8859-2");

    answer("GET", "/plain", Answer::text(200, "Roșu", "application/json"));
    request.setResource("/plain");
    request.execute();
    EXPECT_EQ(response.content(), "Roșu");
    EXPECT_EQ(response.contentType(), "application/json");
}

TEST_F(RestClientTest, reset_returns_to_the_defaults_with_30000_ms_and_keeps_the_certificate_handler)
{
    bool asked = false;
    client.setOnNeedClientCertificate([&](RestClient &, RestRequest &, const CertificateList &, int &) { asked = true; });
    client.setConnectTimeout(60000);
    client.setReadTimeout(60000);
    client.setExchangeDeadline(1000);
    client.setMaxBodyBytes(1000);
    client.setContentType("application/xml");
    client.setUserAgent("");
    request.setMethod(RestMethod::Post);
    request.setAccept("application/xml");
    request.addParameter("a", "1");
    request.addBody("x", "text/plain");
    answer("POST", "/p");
    request.setResource("/p");
    request.execute();

    client.resetToDefaults();
    request.resetToDefaults();
    response.resetToDefaults();
    EXPECT_EQ(client.connectTimeout(), 30000);
    EXPECT_EQ(client.readTimeout(), 30000);
    EXPECT_EQ(client.exchangeDeadline(), 300000);
    EXPECT_EQ(client.maxBodyBytes(), 64LL * 1024 * 1024);
    EXPECT_EQ(client.baseUrl(), "");
    EXPECT_EQ(client.contentType(), "");
    EXPECT_EQ(client.userAgent(), RestClient::defaultUserAgent);
    EXPECT_TRUE(client.followRedirects());
    EXPECT_EQ(request.method(), RestMethod::Get);
    EXPECT_EQ(request.resource(), "");
    EXPECT_EQ(request.accept(), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(request.acceptCharset(), "utf-8, *;q=0.8");
    EXPECT_TRUE(request.params().empty());
    EXPECT_FALSE(request.hasBody());
    EXPECT_EQ(response.statusCode(), 0);
    EXPECT_EQ(response.content(), "");
    EXPECT_TRUE(static_cast<bool>(client.onNeedClientCertificate()));

    // What goes out after the reset: the default accept list and agent, nothing else left over.
    client.setBaseUrl(box.baseUrl(Role::Api));
    answer("GET", "/after");
    request.setResource("/after");
    request.execute();
    RequestRecord r = last();
    EXPECT_EQ(r.header("Accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
    EXPECT_EQ(r.header("Accept-Charset"), "utf-8, *;q=0.8");
    EXPECT_EQ(r.header("User-Agent"), RestClient::defaultUserAgent);
    EXPECT_EQ(r.rawQuery, "");
    EXPECT_FALSE(asked); // this server asks for no certificate
}
