#pragma once
// The ANAF client of operator ana over a clone of the demo company and a sandbox, wired as the
// program wires it: the company's connections, the client frame and its data module.
#include "anaf/anaf_settings.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "company/u_dmCon.h"
#include "sandbox/sandbox.h"
#include "tests/support/company_database.h"

#include <filesystem>

namespace tarvokin::bench {

// The sandbox's addresses for the ANAF services and the time service, trusting its CA only, with
// `certificates` as the personal certificate folder.
inline AnafSettings sandboxSettings(sandbox::Sandbox &box, const std::filesystem::path &certificates)
{
    AnafSettings settings;
    settings.api = box.baseUrl(sandbox::Role::Api);
    settings.publicServices = box.baseUrl(sandbox::Role::Public);
    settings.time = box.baseUrl(sandbox::Role::Time);
    settings.worldTime = box.baseUrl(sandbox::Role::WorldTime);
    settings.tls = net::TlsSettings{box.caFile(), certificates, {}};
    return settings;
}

// Operator ana's client frame, its data module and the company's connections: the company's to
// the clone, the directory's to the local PostgreSQL. Connects only when a query first runs.
struct AnafClient {
    os::Config config = os::Config::parse("[database]\npassword = " + testsupport::pgEnv("TARVOKIN_PG_PASSWORD") +
                                          "\ndirectory_server = 127.0.0.1\ndirectory_port = " +
                                          testsupport::pgEnv("TARVOKIN_PG_PORT") + "\n");
    TdmCon dmCon{config};
    TfProcAnaf proc;
    TdmProcAnaf dm{dmCon};

    AnafClient(testsupport::CompanyDatabase &company, const AnafSettings &settings) : proc(dmCon, settings)
    {
        company.point(dmCon.conKesp);
        dmCon.conKespGen.setServer("127.0.0.1");
        dmCon.conKespGen.setPort(std::stoi(testsupport::pgEnv("TARVOKIN_PG_PORT")));
        dmCon.glUser = "ana";
        proc.setDataModule(dm);
    }
};

} // namespace tarvokin::bench
