// The company data module's queries against the demo company database.
#include "company/u_dmCon.h"
#include "tests/support/company_database.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tarvokin;
using tarvokin::testsupport::pgEnv;

namespace {

// A data module whose company connection points at the local demo database, as a login leaves it.
struct DemoModule : ::testing::Test {
    os::Config config = os::Config::parse("[database]\npassword = " + pgEnv("TARVOKIN_PG_PASSWORD") +
                                          "\ndirectory_server = 127.0.0.1\ndirectory_port = " + pgEnv("TARVOKIN_PG_PORT"));
    TdmCon dm{config};

    void SetUp() override
    {
        dm.conKesp.setServer("127.0.0.1");
        dm.conKesp.setPort(std::stoi(pgEnv("TARVOKIN_PG_PORT")));
        dm.conKesp.setDatabase(pgEnv("TARVOKIN_PG_DB_COMPANY"));
        dm.conKesp.setSslMode(db::SslMode::Prefer);
    }
};

} // namespace

TEST_F(DemoModule, identity_query_finds_every_declared_column_and_the_fiscal_code_digits)
{
    dm.dsEu.open();
    ASSERT_EQ(dm.dsEu.recordCount(), 1);
    EXPECT_EQ(dm.dsEu.asString("cod_cci"), "RO 12345674");
    EXPECT_EQ(dm.dsEu.asString("cod_cci_num"), "12345674");
    EXPECT_EQ(dm.dsEu.asString("jas_ip"), "127.0.0.1:443");
}

TEST_F(DemoModule, login_queries_open_on_the_demo_schema)
{
    dm.dsEmitent.param("pEmitent").setString("ion");
    dm.dsEmitent.param("pP").setString("ion");
    dm.dsEmitent.open();
    EXPECT_EQ(dm.dsEmitent.recordCount(), 1);
    EXPECT_EQ(dm.dsEmitent.asString("eu_punct_lucru"), "Depozit Nord");

    dm.dsAplicatieMob.param("pAplicatieMob").setString("TARVOKIN");
    dm.dsAplicatieMob.open();
    EXPECT_EQ(dm.dsAplicatieMob.recordCount(), 1);

    dm.dsAplicatieMobEmitent.param("pEmitent").setString("ana");
    dm.dsAplicatieMobEmitent.param("pAplicatieMob").setString("tarvokin");
    dm.dsAplicatieMobEmitent.open();
    EXPECT_EQ(dm.dsAplicatieMobEmitent.asString("rol"), "admin");

    dm.dsDataList.open();
    EXPECT_EQ(dm.dsDataList.recordCount(), 1);
}

TEST_F(DemoModule, token_query_gives_at_most_one_row_and_nulls_for_a_missing_client)
{
    struct Case {
        const char *user, *service;
        int rows;
        const char *token;
        bool tokenNull;
    } cases[] = {
        {"ana", "eFact", 1, "tvk-demo-at-ana", false},
        {"ana", "eTransp", 1, "tvk-demo-at-ana", false},
        {"ion", "eTransp", 0, "", true},
        {"maria", "eFact", 1, "", true},
        {"ANA", "eFact", 0, "", true},
    };
    for (const auto &c : cases) {
        dm.dsOauth2Emitent.close();
        dm.dsOauth2Emitent.param("pEmitent").setString(c.user);
        dm.dsOauth2Emitent.param("pServiciu").setString(c.service);
        dm.dsOauth2Emitent.open();
        EXPECT_EQ(dm.dsOauth2Emitent.recordCount(), c.rows) << c.user << "/" << c.service;
        EXPECT_EQ(dm.dsOauth2Emitent.asString("at"), c.token) << c.user << "/" << c.service;
        EXPECT_EQ(dm.dsOauth2Emitent.isNull("at"), c.tokenNull) << c.user << "/" << c.service;
    }
}
