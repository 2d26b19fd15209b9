#pragma once
// A workbench wired to the ANAF client, against a company of the test's own and a sandbox: the
// process's scripted one unless a test brings its own.

#include "workbench_fixture.h"

#include "anaf/anaf_settings.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "tests/support/local_sandbox.h"

#include <QPlainTextEdit>

#include <string>
#include <string_view>
#include <vector>

namespace workbench_test {

class AnafWorkbenchFixture : public WorkbenchFixture {
protected:
    tarvokin::sandbox::Sandbox *box = nullptr;
    std::unique_ptr<TfProcAnaf> proc;
    std::unique_ptr<TdmProcAnaf> dmProc;

    void SetUp() override
    {
        WorkbenchFixture::SetUp();
        if (!box) {
            box = &tarvokin::testsupport::LocalSandbox::get();
            box->script().clear();
        }
        using tarvokin::sandbox::Role;
        AnafSettings settings;
        settings.api = box->baseUrl(Role::Api);
        settings.publicServices = box->baseUrl(Role::Public);
        settings.time = box->baseUrl(Role::Time);
        settings.worldTime = box->baseUrl(Role::WorldTime);
        settings.tls.caFile = box->caFile();
        configure(settings);
        proc = std::make_unique<TfProcAnaf>(*dm, settings);
        dmProc = std::make_unique<TdmProcAnaf>(*dm);
        proc->setDataModule(*dmProc);
        dmProc->glUseAnafAPI = true;
        dm->glUser = "ana";
        dm->glEuCuiNum = "12345674";
        form->setAnafClient(*proc, *dmProc);
    }

    // Settings a fixture adds to the sandbox's addresses (its own folders, say).
    virtual void configure(AnafSettings &) {}

    void TearDown() override
    {
        form.reset();
        dmProc.reset();
        proc.reset();
        WorkbenchFixture::TearDown();
    }

    QStringList logLines() const { return form->Memo1->toPlainText().split(u'\n'); }

    // One field of every row of a query run on the company database, as texts.
    std::vector<std::string> values(const std::string &sql, const std::string &field)
    {
        tarvokin::db::Connection connection(pgSettings(companyDb));
        tarvokin::db::Query q(connection, "q", sql);
        q.open();
        return column(q, field);
    }

    // The rows of a company table, as text.
    std::string count(const std::string &table)
    {
        return values("select count(*)::text as n from " + table, "n").at(0);
    }

    // The queries of the API requests whose path ends with `pathEnd`, in the order asked, as far
    // back as the sandbox's log reaches.
    std::vector<std::string> queriesTo(std::string_view pathEnd) const
    {
        std::vector<std::string> queries;
        for (const auto &r : box->script().requests(tarvokin::sandbox::Role::Api))
            if (r.path.ends_with(pathEnd))
                queries.push_back(r.rawQuery);
        return queries;
    }

    // The whole number a query carries as `name=` (a list's startTime or endTime, in milliseconds).
    static long long queryNumber(const std::string &query, const std::string &name)
    {
        const auto at = query.find(name + "=");
        return std::stoll(query.substr(at + name.size() + 1));
    }
};

} // namespace workbench_test
