// Tarvokin: self-billed supplier invoices and ANAF's e-Factura.
#include "platform/os/config.h"
#include "platform/ui/error_display.h"
#include "shell/program.h"
#include "shell/u_fMenuMorlidex.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion("1.0.0.0");

    tarvokin::os::Config config;
    // A config that cannot be loaded is shown to the user and ends the program with exit code 1,
    // before any form exists.
    try {
        config = tarvokin::os::Config::load(tarvokin::os::Config::defaultPath());
    } catch (const std::exception &failure) {
        tarvokin::ui::ErrorDisplay::show(failure);
        return 1;
    }

    // Program must outlive the event loop, because its forms are destroyed when main returns.
    Program program(config);
    program.mainForm().show();
    return QApplication::exec();
}
