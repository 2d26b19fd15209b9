#pragma once
// One sandbox per test process, in scripted mode, with a state folder of its own that goes with it.
// Register SandboxEnvironment in main() so that it stops before the process ends.

#include "sandbox/sandbox.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tarvokin::testsupport {

struct LocalSandbox {
    std::filesystem::path folder;
    std::unique_ptr<sandbox::Sandbox> box;

    static LocalSandbox &instance()
    {
        static LocalSandbox shared;
        return shared;
    }

    static sandbox::Sandbox &get()
    {
        LocalSandbox &s = instance();
        if (!s.box) {
            s.folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-test-sandbox");
            sandbox::Options options;
            options.stateFolder = s.folder;
            options.mode = sandbox::Mode::Scripted;
            options.callsPerMinute = 0;
            s.box = std::make_unique<sandbox::Sandbox>(options);
            s.box->start();
        }
        return *s.box;
    }

    static void stop()
    {
        LocalSandbox &s = instance();
        s.box.reset();
        if (!s.folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(s.folder, ignored);
        }
    }
};

class SandboxEnvironment : public ::testing::Environment {
public:
    void TearDown() override { LocalSandbox::stop(); }
};

} // namespace tarvokin::testsupport
