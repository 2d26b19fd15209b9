#include <gtest/gtest.h>

#include <QGuiApplication>

#include "sandbox_fixture.h"
#include "tests/support/offscreen_main.h"

namespace {

class StopSandbox : public ::testing::Environment {
public:
    void TearDown() override { tarvokin::sandbox::test::SandboxTest::shutDown(); }
};

} // namespace

int main(int argc, char **argv)
{
    // The sandbox renders PDFs with Qt's painter, which needs a GUI application.
    return tarvokin::testsupport::runOffscreen<QGuiApplication>(argc, argv, {new StopSandbox});
}
