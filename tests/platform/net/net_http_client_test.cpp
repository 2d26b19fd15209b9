// The plain HTTP client against the sandbox: posting a stream, every status returned, settings
// that stay on the client.
#include "platform/net/net_error.h"
#include "platform/net/net_http_client.h"
#include "platform/net/net_http_request.h"
#include "tests/support/local_sandbox.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tarvokin;
using namespace tarvokin::net;
using namespace tarvokin::testsupport;
using ::testing::Not;
using sandbox::Answer;
using sandbox::Role;

namespace {

class NetHttpTest : public ::testing::Test {
protected:
    sandbox::Sandbox &box = testsupport::LocalSandbox::get();
    NetHttpClient client;
    NetHttpRequest request{client};

    void SetUp() override
    {
        box.script().clear();
        client.setTls(TlsSettings{box.caFile(), {}, {}});
    }
    std::string url(const std::string &path) const { return box.baseUrl(Role::Public) + path; }
};

} // namespace

TEST_F(NetHttpTest, posts_a_stream_with_the_clients_content_type_and_agent_which_stay_for_later_posts)
{
    client.setContentType("text/plain");
    client.setUserAgent("");
    box.script().enqueue(Role::Public, "POST", "/prod/FCTEL/rest/validare/FACT1",
                         Answer::text(200, "{\"stare\":\"ok\"}", "application/json"));
    std::istringstream xml("<Invoice>Roșu</Invoice>");
    NetHttpResponse first = request.post(url("/prod/FCTEL/rest/validare/FACT1"), xml);
    EXPECT_EQ(first.statusCode(), 200);
    EXPECT_EQ(first.statusText(), "OK");
    EXPECT_EQ(first.contentAsString(), "{\"stare\":\"ok\"}");

    box.script().enqueue(Role::Public, "POST", "/other", Answer::text(200, "ok"));
    request.post(url("/other"), std::string("second"));
    auto log = box.script().requests();
    ASSERT_EQ(log.size(), 2u);
    for (const auto &r : log) {
        EXPECT_EQ(r.header("Content-Type"), "text/plain") << r.path;
        EXPECT_EQ(r.header("User-Agent").value_or(""), "") << r.path; // sent empty or not at all
    }
    EXPECT_EQ(log[0].body, "<Invoice>Roșu</Invoice>");
    EXPECT_EQ(log[1].body, "second");
}

TEST_F(NetHttpTest, every_status_comes_back_as_an_answer_and_only_a_failed_exchange_raises)
{
    for (int status : {404, 500, 503}) {
        box.script().enqueue(Role::Public, "POST", "/p", Answer::text(status, "raspuns " + std::to_string(status)));
        NetHttpResponse answer = request.post(url("/p"), std::string("x"));
        EXPECT_EQ(answer.statusCode(), status);
        EXPECT_EQ(answer.contentAsString(), "raspuns " + std::to_string(status));
    }
    box.script().enqueue(Role::Public, "POST", "/p", Answer::dropped());
    EXPECT_THAT([&] { request.post(url("/p"), std::string("x")); },
                ThrowsMessage<NetError>(Not(StartsWith("REST request failed"))));
    EXPECT_THROW(request.post("", std::string("x")), NetError);
}
