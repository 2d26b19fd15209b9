#pragma once
// The body of a test program whose cases need a Qt application: the application runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise, and GoogleTest owns the environments.

#include <QtGlobal>
#include <gtest/gtest.h>

#include <vector>

namespace tarvokin::testsupport {

template <class Application>
int runOffscreen(int argc, char **argv, std::vector<::testing::Environment *> environments = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (auto *environment : environments)
        ::testing::AddGlobalTestEnvironment(environment);
    return RUN_ALL_TESTS();
}

} // namespace tarvokin::testsupport
