#pragma once
// A workbench wired to the ANAF client against a sandbox of the test's own running the realistic
// services, with the options the test gives it. A document found not valid is sent all the same.

#include "anaf_workbench_fixture.h"

#include "platform/ui/prompter.h"
#include "sandbox/realistic_state.h"
#include "tests/support/local_zone.h"
#include "tests/support/temporary_folder.h"

#include <filesystem>
#include <memory>

namespace workbench_test {

class RealisticWorkbenchFixture : public AnafWorkbenchFixture {
protected:
    // The machine stands where ANAF's clock does: the time service's Bucharest reading is taken
    // as local time, as on the operators' machines.
    tarvokin::testsupport::ZoneScope bucharest{"Europe/Bucharest"};
    std::filesystem::path folder;
    std::unique_ptr<tarvokin::sandbox::Sandbox> realistic;
    tarvokin::sandbox::Options options;

    // The sandbox's options beside its state folder and mode.
    virtual void sandboxOptions(tarvokin::sandbox::Options &options) = 0;

    void SetUp() override
    {
        folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-realistic-sandbox");
        options.stateFolder = folder;
        options.mode = tarvokin::sandbox::Mode::Realistic;
        sandboxOptions(options);
        realistic = std::make_unique<tarvokin::sandbox::Sandbox>(options);
        realistic->start();
        box = realistic.get();
        AnafWorkbenchFixture::SetUp();
        using tarvokin::ui::Prompter;
        Prompter::setAnswerer([](const QString &) { return Prompter::Answer::Yes; });
    }

    void TearDown() override
    {
        tarvokin::ui::Prompter::setAnswerer({});
        AnafWorkbenchFixture::TearDown();
        realistic.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Stops the sandbox and starts it again on the same state folder and ports, as after a
    // restart of the service.
    void restartSandbox()
    {
        for (tarvokin::sandbox::Role role : tarvokin::sandbox::allRoles)
            options.ports[role] = realistic->port(role);
        realistic.reset();
        realistic = std::make_unique<tarvokin::sandbox::Sandbox>(options);
        realistic->start();
        box = realistic.get();
    }

    // Presses the document's "Trimite eFact".
    void upload(const std::string &nrDoc)
    {
        const int row = rowOf(nrDoc);
        ASSERT_GE(row, 0) << nrDoc;
        docs()->pressButton(row, form->cxGrid1DBTableView1Btn1, 0);
    }
};

} // namespace workbench_test
