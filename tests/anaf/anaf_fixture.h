#pragma once
// The ANAF client and its data module over a company database of the test's own and the sandbox
// over HTTPS on loopback, with a personal certificate folder of the test's own.

#include "anaf/anaf_error.h"
#include "anaf/anaf_settings.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "company/u_dmCon.h"
#include "tests/support/company_database.h"
#include "tests/support/local_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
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
};

} // namespace anaf_test
