#pragma once
// A workbench wired to the ANAF client, against a company of the test's own and a sandbox: the
// process's scripted one unless a test brings its own.

#include "workbench_fixture.h"

#include "anaf/anaf_settings.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "tests/support/local_sandbox.h"

#include <QPlainTextEdit>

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
};

} // namespace workbench_test
