#include <gtest/gtest.h>

#include <QGuiApplication>

#include "sandbox_fixture.h"

namespace {

class StopSandbox : public ::testing::Environment {
public:
    void TearDown() override { tarvokin::sandbox::test::SandboxTest::shutDown(); }
};

} // namespace

int main(int argc, char **argv)
{
    // The sandbox renders PDFs with Qt's painter, which needs a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new StopSandbox);
    return RUN_ALL_TESTS();
}
