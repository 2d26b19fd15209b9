#include "tests/support/local_sandbox.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include "tests/support/offscreen_main.h"

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QGuiApplication>(argc, argv, {new tarvokin::testsupport::SandboxEnvironment});
}
