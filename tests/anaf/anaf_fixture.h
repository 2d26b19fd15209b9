#pragma once
// The ANAF client and its data module over a company database of the test's own and the sandbox
// over HTTPS on loopback, with a personal certificate folder of the test's own.

#include "anaf/anaf_error.h"
#include "anaf/anaf_settings.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "company/u_dmCon.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "tests/support/company_database.h"
#include "tests/support/local_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>

namespace anaf_test {

// The names the ANAF tests use, brought in with `using namespace anaf_test;`.
using namespace tarvokin;
using tarvokin::sandbox::Answer;
using tarvokin::sandbox::Mode;
using tarvokin::sandbox::Role;

inline tarvokin::sandbox::Answer jsonAnswer(int status, std::string body)
{
    return tarvokin::sandbox::Answer::text(status, std::move(body), "application/json");
}

// The message an operation raised, or "" when it returned.
template <typename F>
std::string failure(F operation)
{
    try {
        operation();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

// The OAuth2 client id of the demo company's client for operator ana.
inline const char *const anaCid = "66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef";

// An access token and a refresh token as oauth2_client keeps them.
struct Tokens {
    std::string at, rt;
    bool operator==(const Tokens &) const = default;
};

inline void PrintTo(const Tokens &tokens, std::ostream *out)
{
    *out << "{at: \"" << tokens.at << "\", rt: \"" << tokens.rt << "\"}";
}

class AnafTest : public ::testing::Test {
protected:
    tarvokin::sandbox::Sandbox &box = tarvokin::testsupport::LocalSandbox::get();
    tarvokin::testsupport::CompanyDatabase company{"kesp_anaf"};
    const std::filesystem::path certificates =
        std::filesystem::temp_directory_path() / ("tvk-anaf-certs-" + std::to_string(getpid()));
    tarvokin::os::Config config = tarvokin::os::Config::parse(
        "[database]\npassword = " + tarvokin::testsupport::pgEnv("TARVOKIN_PG_PASSWORD") +
        "\ndirectory_server = 127.0.0.1\ndirectory_port = " + tarvokin::testsupport::pgEnv("TARVOKIN_PG_PORT") + "\n");
    TdmCon dmCon{config};
    TfProcAnaf proc{dmCon, settings()};
    TdmProcAnaf dm{dmCon};

    AnafTest()
    {
        company.point(dmCon.conKesp);
        dmCon.conKespGen.setServer("127.0.0.1");
        dmCon.conKespGen.setPort(std::stoi(tarvokin::testsupport::pgEnv("TARVOKIN_PG_PORT")));
        dmCon.glUser = "ana";
        proc.setDataModule(dm);
    }

    void SetUp() override
    {
        box.script().clear();
        std::filesystem::remove_all(certificates);
        std::filesystem::create_directories(certificates);
    }
    // The sandbox serves the whole process: a test that switches it to its realistic mode gets
    // the scripted one back here.
    void TearDown() override
    {
        box.setMode(tarvokin::sandbox::Mode::Scripted);
        std::filesystem::remove_all(certificates);
    }

    AnafSettings settings() const
    {
        AnafSettings s;
        s.api = box.baseUrl(tarvokin::sandbox::Role::Api);
        s.publicServices = box.baseUrl(tarvokin::sandbox::Role::Public);
        s.etransport = box.baseUrl(tarvokin::sandbox::Role::Etransport);
        s.oauth = box.baseUrl(tarvokin::sandbox::Role::Oauth);
        s.time = box.baseUrl(tarvokin::sandbox::Role::Time);
        s.worldTime = box.baseUrl(tarvokin::sandbox::Role::WorldTime);
        s.tls = tarvokin::net::TlsSettings{box.caFile(), certificates, tarvokin::sandbox::Pki::pkcs12Password};
        return s;
    }

    // The address the authorization server sends the code back to (oauth2_api_anaf_kesp.cbu).
    void setCallbackAddress(const std::string &address)
    {
        tarvokin::db::Connection connection(tarvokin::testsupport::pgSettings(company.name()));
        tarvokin::db::SqlStatement update(connection, "callback", "UPDATE oauth2_api_anaf_kesp SET cbu = :cbu");
        update.param("cbu").setString(address);
        update.execute();
    }

    // Sets one column of a client's row in oauth2_client (`column` is a name written in the test).
    void setClientColumn(const char *column, const std::string &value, const std::string &cid = anaCid)
    {
        tarvokin::db::Connection connection(tarvokin::testsupport::pgSettings(company.name()));
        tarvokin::db::SqlStatement update(connection, "client",
                                          std::string("UPDATE oauth2_client SET ") + column + " = :v WHERE cid = :cid");
        update.param("v").setString(value);
        update.param("cid").setString(cid);
        update.execute();
    }

    // The tokens oauth2_client keeps for a client id, which must have exactly one row.
    Tokens stored(const std::string &cid = anaCid)
    {
        tarvokin::db::Connection connection(tarvokin::testsupport::pgSettings(company.name()));
        tarvokin::db::Query q(connection, "tokens", "select at, rt from oauth2_client where cid = :c");
        q.param("c").setString(cid);
        q.open();
        EXPECT_EQ(q.recordCount(), 1);
        return {q.asString("at"), q.asString("rt")};
    }
};

} // namespace anaf_test
