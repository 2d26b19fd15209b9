// What a second SPV download costs once every message is stored, against the first: the sandbox
// makes 1,500 received invoices (1,501 listed over four pages of 500: at its pace of 1,500 in 58
// days one more has come by the time it starts); the first run downloads, stores and files each
// one, the second asks only for the pages. Pairs of runs alternate (the stored messages are
// removed between pairs). Needs the local PostgreSQL's environment (scripts/pg-local start, then
// source its env); works in a clone of the demo company that it drops at the end. Prints the
// median of each run, the list and download requests each made, the ratio last.
//
//   build/bench/bench_spv_download [pairs]
#include "anaf_client.h"
#include "bench_report.h"
#include "sandbox/realistic_state.h"
#include "sandbox/sandbox.h"
#include "tests/support/company_database.h"
#include "tests/support/temporary_folder.h"
#include "workbench/u_fMorlidex_Fact.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

using namespace tarvokin;

namespace {

struct RunCounts {
    std::size_t lists = 0, downloads = 0;
};

} // namespace

int main(int argc, char **argv)
try {
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int messages = 1500;
    const std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-spv");
    std::vector<double> firsts, seconds;
    RunCounts first, second;
    {
        sandbox::Options options;
        options.stateFolder = folder / "sandbox";
        options.callsPerMinute = 0;
        options.pageSize = 500;
        options.receivedInvoices = messages;
        sandbox::Sandbox box(options);
        box.start();
        sandbox::EfacturaLimits limits;
        limits.downloadsPerMessage = 1000; // every pair downloads each message once more
        box.state().setLimits(limits);

        testsupport::CompanyDatabase company("kesp_bench_spv");
        bench::AnafClient client(company, bench::sandboxSettings(box, folder / "certificates"));
        client.dmCon.glEuCuiNum = options.companyCif;
        TfMorlidex_Fact form{client.dmCon};
        form.setAnafClient(client.proc, client.dm);

        const auto run = [&](RunCounts &counts) {
            const std::size_t lists = box.script().countRequests("/listaMesajePaginatieFactura");
            const std::size_t downloads = box.script().countRequests("/descarcare");
            const double took = bench::timed([&] { form.ButtonPreluareMsjSpvClick(); });
            counts.lists = box.script().countRequests("/listaMesajePaginatieFactura") - lists;
            counts.downloads = box.script().countRequests("/descarcare") - downloads;
            return took;
        };
        for (int p = 0; p < pairs; ++p) {
            company.run("DELETE FROM anaf_e_fact_furn_msg; DELETE FROM anaf_e_fact_msg; DELETE FROM anaf_e_fact_msg_toate");
            firsts.push_back(run(first));
            seconds.push_back(run(second));
            if (first.downloads < std::size_t(messages) || second.downloads != 0)
                throw std::runtime_error("the runs did not download what they should: " +
                                         std::to_string(first.downloads) + " and " + std::to_string(second.downloads));
        }
    }
    std::filesystem::remove_all(folder);
    const double f = bench::median(firsts), s = bench::median(seconds);
    std::printf("SPV download of %zu messages listed over %zu pages (%d received invoices made), %d pairs of runs, "
                "median\n",
                first.downloads, first.lists, messages, pairs);
    std::printf("first run   %8.0f ms  (%zu list requests, %zu downloads)\n", f * 1e3, first.lists, first.downloads);
    std::printf("second run  %8.0f ms  (%zu list requests, %zu downloads)\n", s * 1e3, second.lists, second.downloads);
    bench::report("SPV download, second run vs first (" + std::to_string(messages) + " messages)",
                  bench::figure(s * 1e3, "ms"), bench::figure(f * 1e3, "ms"), s / f, 0.2);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_spv_download: %s\n", failure.what());
    return 1;
}
