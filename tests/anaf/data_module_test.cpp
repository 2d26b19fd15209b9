// The ANAF data module's components against the company schema, and the client's settings.
#include "anaf_fixture.h"

using namespace anaf_test;

TEST_F(AnafTest, every_query_of_the_data_module_opens_on_the_company_schema)
{
    dmCon.conKespGen.setDatabase(testsupport::pgEnv("TARVOKIN_PG_DB_GENERAL"));
    dm.dsOauth2Client.param("pCid").setString("66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef");
    dm.dsAnaf_eFact.param("pDataDoc").setDate(parseIsoDate("2026-03-01"));
    dm.dsAnaf_eFact.param("pTipDoc").setString("FactFI");
    dm.dsAnaf_eFact.param("pNrDoc").setString("1");
    dm.dsAnafEFactFurnMsg.param("pDataIncep").setDate(parseIsoDate("2026-01-01"));
    dm.dsAnafEFactFurnMsg.param("pDataSfarsit").setDate(parseIsoDate("2026-12-31"));
    dm.dsOauth2Emitent.param("pEmitent").setString("ana");
    dm.dsOauth2Emitent.param("pServiciu").setString("eFact");
    dm.dsAnafInfCui.param("pDataInterogare").setDate(parseIsoDate("2026-03-29"));
    dm.dsAnafInfCui.param("pCui").setString("12345674");
    for (db::Query *q : {&dm.dsOauth2ApiAnafKesp, &dm.dsOauth2Client, &dm.dsAnaf_eFact, &dm.dsAnafEFactFurnMsg,
                         &dm.dsAnafEfactMsgToate, &dm.dsOauth2Emitent, &dm.dsAnafETranspActiuni, &dm.dsAnafInfCui,
                         &dm.dsServiciiWebAnaf, &proc.dsDigitalCertif}) {
        EXPECT_NO_THROW(q->open()) << q->name();
        q->close();
    }
    dm.dsOauth2Client.open();
    EXPECT_EQ(dm.dsOauth2Client.asString("at"), "tvk-demo-at-ana");
    EXPECT_FALSE(dm.glUseAnafAPI);
    EXPECT_EQ(dm.glUrlAnafContribuabili, "");
}

TEST_F(AnafTest, the_message_queries_give_what_their_filters_say)
{
    company.run("INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id) VALUES ('202603011000', '1');"
                "INSERT INTO anaf_e_fact_furn_msg (msg_data_creare, msg_id) VALUES"
                " ('202603042359', 'before'), ('202603050000', 'first day'), ('202603101200', 'middle'),"
                " ('202603102359', 'last day'), ('202603110000', 'after')");
    dm.dsAnafEfactMsgToate.open();
    EXPECT_EQ(dm.dsAnafEfactMsgToate.recordCount(), 0);

    auto ids = [&](const char *from, const char *to) {
        dm.dsAnafEFactFurnMsg.close();
        dm.dsAnafEFactFurnMsg.param("pDataIncep").setDate(parseIsoDate(from));
        dm.dsAnafEFactFurnMsg.param("pDataSfarsit").setDate(parseIsoDate(to));
        dm.dsAnafEFactFurnMsg.open();
        std::vector<std::string> found;
        for (int row = 0; row < dm.dsAnafEFactFurnMsg.recordCount(); ++row) {
            dm.dsAnafEFactFurnMsg.moveTo(row);
            found.push_back(dm.dsAnafEFactFurnMsg.asString("msg_id"));
        }
        return found;
    };
    EXPECT_EQ(ids("2026-03-05", "2026-03-10"), (std::vector<std::string>{"last day", "middle", "first day"}));
    EXPECT_TRUE(ids("2026-03-10", "2026-03-05").empty());
}

TEST(AnafSettings, addresses_come_from_the_configuration_and_a_missing_one_names_its_key)
{
    auto config = os::Config::parse("[anaf]\napi = https://api.example/\ntaxpayer = https://tax.example/v9/tva\n"
                                    "[tls]\nca_file = /etc/ca.pem\n[certificates]\nfolder = /srv/certs\npassword = p\n"
                                    "[folders]\nroaming = /home/op/.local/share\n");
    AnafSettings s = AnafSettings::fromConfig(config);
    EXPECT_EQ(s.address(AnafSettings::Host::Api), "https://api.example");
    EXPECT_EQ(s.taxpayer, "https://tax.example/v9/tva");
    EXPECT_EQ(s.tls.caFile, "/etc/ca.pem");
    EXPECT_EQ(s.tls.certificateFolder, "/srv/certs");
    EXPECT_EQ(s.tls.pkcs12Password, "p");
    try {
        s.address(AnafSettings::Host::Oauth);
        ADD_FAILURE() << "no exception";
    } catch (const os::ConfigError &e) {
        EXPECT_NE(std::string(e.what()).find("[anaf] oauth"), std::string::npos) << e.what();
    }

    AnafSettings defaults = AnafSettings::fromConfig(os::Config::parse("[folders]\nroaming = /home/op/.local/share\n"));
    EXPECT_EQ(defaults.tls.certificateFolder, "/home/op/.local/share/Tarvokin/certificates");
    EXPECT_TRUE(defaults.tls.caFile.empty());
    EXPECT_THROW(defaults.address(AnafSettings::Host::Api), os::ConfigError);
}
