// tarvokin-sandbox: serves the stand-ins for ANAF and the other outside services until SIGINT or
// SIGTERM, after printing one "role=url" line per listener.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <QGuiApplication>

#include "sandbox/fault.h"
#include "sandbox/role.h"
#include "sandbox/sandbox.h"

using namespace tarvokin::sandbox;

namespace {

const char usage[] =
    "usage: tarvokin-sandbox --state DIR [options]\n"
    "  --state DIR              certificates and state (created on first start)\n"
    "  --ports BASE             roles on BASE, BASE+1, ... in the order printed (default: free ports)\n"
    "  --port ROLE=N            one role's port (repeatable)\n"
    "  --host ADDRESS           listen address (default 127.0.0.1)\n"
    "  --scripted               answer nothing but scripted answers (default: realistic)\n"
    "  --processing-delay-ms N  time an upload stays \"in prelucrare\" (default 5000)\n"
    "  --page-size N            messages per SPV list page (default 500)\n"
    "  --calls-per-minute N     API calls per minute before 429, 0 for no limit (default 1000)\n"
    "  --minute-ms N            length of the rolling minute of that limit (default 60000)\n"
    "  --download-latency-ms N  time each e-Factura download waits before it answers (default 0)\n"
    "  --cif CIF                the demo company's fiscal code (default 12345674)\n"
    "  --received-invoices N    received invoices over the last 58 days (default 24)\n"
    "  --fault NAME             answer every ANAF request with this failure: firewall, maintenance,\n"
    "                           json-as-text, technical-error, slow, dropped-mid-body\n"
    "  --slow-ms N              how long a \"slow\" answer waits (default 40000)\n";

int number(const std::string &text)
{
    try {
        return std::stoi(text);
    } catch (const std::exception &) {
        std::cerr << "not a number: " << text << "\n" << usage;
        std::exit(2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    Options options;
    int base = 0;
    std::optional<Fault> fault;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << argument << " needs a value\n" << usage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (argument == "--state")
            options.stateFolder = value();
        else if (argument == "--ports")
            base = number(value());
        else if (argument == "--port") {
            std::string assignment = value();
            auto equals = assignment.find('=');
            auto role = roleFromName(assignment.substr(0, equals));
            if (equals == std::string::npos || !role) {
                std::cerr << "bad --port " << assignment << "\n" << usage;
                return 2;
            }
            options.ports[*role] = number(assignment.substr(equals + 1));
        } else if (argument == "--host")
            options.host = value();
        else if (argument == "--scripted")
            options.mode = Mode::Scripted;
        else if (argument == "--processing-delay-ms")
            options.processingDelay = std::chrono::milliseconds(number(value()));
        else if (argument == "--page-size")
            options.pageSize = number(value());
        else if (argument == "--calls-per-minute")
            options.callsPerMinute = number(value());
        else if (argument == "--minute-ms")
            options.minute = std::chrono::milliseconds(number(value()));
        else if (argument == "--download-latency-ms")
            options.downloadLatency = std::chrono::milliseconds(number(value()));
        else if (argument == "--cif")
            options.companyCif = value();
        else if (argument == "--received-invoices")
            options.receivedInvoices = number(value());
        else if (argument == "--fault") {
            std::string name = value();
            fault = faultFromName(name);
            if (!fault) {
                std::cerr << "unknown fault " << name << "\n" << usage;
                return 2;
            }
        } else if (argument == "--slow-ms")
            options.slowAnswerDelay = std::chrono::milliseconds(number(value()));
        else if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "unknown option " << argument << "\n" << usage;
            return 2;
        }
    }
    if (options.stateFolder.empty()) {
        std::cerr << usage;
        return 2;
    }
    if (base > 0)
        for (std::size_t i = 0; i < allRoles.size(); ++i)
            options.ports.try_emplace(allRoles[i], base + static_cast<int>(i));

    // Block the stop stopSignals before any listener thread exists, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        Sandbox sandbox(options);
        sandbox.start();
        sandbox.script().setStandingFault(fault);
        for (Role role : allRoles)
            std::cout << roleName(role) << "=" << sandbox.baseUrl(role) << "\n";
        std::cout << "ca=" << sandbox.caFile().string() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        sandbox.stop();
    } catch (const std::exception &error) {
        std::cerr << "tarvokin-sandbox: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
