// The start benchmark's subject: the program's own start (the application object, the
// configuration file, the seven forms and data modules in their order, the main form shown),
// as the program body runs it.
#include "platform/os/config.h"
#include "shell/program.h"
#include "shell/u_fMenuMorlidex.h"
#include "start_window_child.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion("1.0.0.0");
    const auto config = tarvokin::os::Config::load(tarvokin::os::Config::defaultPath());
    Program program(config);
    program.mainForm().show();
    tarvokin::bench::reportShownAndExit(program.mainForm());
}
