// GetUserAccessToken over the demo company's OAuth2 clients, and the header it makes.
#include "anaf_fixture.h"

#include "common/text.h"

using namespace anaf_test;

namespace {

// What every authenticated operation does first: the token, then the request with its header.
void sendAuthorized(TfProcAnaf &proc, const std::string &user, const std::string &service)
{
    std::string token = proc.GetUserAccessToken(user, service);
    proc.RESTClientAnaf.setBaseUrl(proc.settings().address(AnafSettings::Host::Api));
    proc.RESTRequestAnaf.setResource("/prod/FCTEL/rest/stareMesaj");
    proc.RESTRequestAnaf.clearParameters();
    proc.RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    proc.RESTRequestAnaf.execute();
}

} // namespace

TEST_F(AnafTest, the_token_is_that_of_the_first_client_by_cid_empty_without_a_client_row)
{
    // A second client of ana for e-Factura that sorts first, and one that sorts last.
    company.run("INSERT INTO oauth2_client (cid, at) VALUES ('0000first', 'tvk-first'), ('zzzzlast', 'tvk-last');"
                "INSERT INTO oauth2_client_serviciu_em (emitent, serviciu, cid) VALUES"
                " ('ana', 'eFact', '0000first'), ('ana', 'eFact', 'zzzzlast'),"
                " ('ion', 'eTransp', 'no-such-client')");
    struct Case {
        const char *user, *service, *token;
    } cases[] = {
        {"ana", "eFact", "tvk-first"},
        {"ana", "eTransp", "tvk-demo-at-ana"},
        {"ion", "eFact", "tvk-demo-at-ion"},
        {"maria", "eFact", ""},
        {"ion", "eTransp", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(proc.GetUserAccessToken(c.user, c.service), c.token) << c.user << " " << c.service;
        EXPECT_FALSE(dmCon.dsOauth2Emitent.isOpen());
    }
}

TEST_F(AnafTest, a_user_without_a_client_for_the_service_gets_the_message_and_nothing_is_sent)
{
    struct Case {
        const char *user, *service, *message;
    } cases[] = {
        {"ion", "eTransp", "Userul \"ion\", nu are drepturi de acces la serviciul = \"eTransp\" (tabela oauth2_client_serviciu_em)"},
        {"ANA", "eFact", "Userul \"ANA\", nu are drepturi de acces la serviciul = \"eFact\" (tabela oauth2_client_serviciu_em)"},
        {"ana", "efact", "Userul \"ana\", nu are drepturi de acces la serviciul = \"efact\" (tabela oauth2_client_serviciu_em)"},
    };
    for (const Case &c : cases) {
        try {
            sendAuthorized(proc, c.user, c.service);
            ADD_FAILURE() << "no exception for " << c.user << " " << c.service;
        } catch (const AnafError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(dmCon.dsOauth2Emitent.isOpen());
    }
    EXPECT_TRUE(box.script().requests().empty());
}

TEST_F(AnafTest, a_mapping_without_a_client_sends_the_bearer_word_alone_and_the_answer_decides)
{
    box.script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", Answer::text(401, "token lipsa"));
    sendAuthorized(proc, "maria", "eFact");
    EXPECT_EQ(proc.RESTResponseAnaf.statusCode(), 401);
    auto log = box.script().requests();
    ASSERT_EQ(log.size(), 1u);
    // "Bearer " as sent; a server may drop the trailing blank when it reads the header.
    EXPECT_EQ(trim(log[0].header("Authorization").value_or("?")), "Bearer");

    box.script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", Answer::text(200, "ok"));
    sendAuthorized(proc, "ana", "eFact");
    EXPECT_EQ(box.script().requests().back().header("Authorization"), "Bearer tvk-demo-at-ana");
}
