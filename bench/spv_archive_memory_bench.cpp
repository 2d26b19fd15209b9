// The peak memory of one SPV message download stored in "prod" (GetMesajToateApi: the archive read,
// the row appended to anaf_e_fact_msg_toate, o_anaf_e_fact_msg_ins run), against the same call
// answered 404, which stores nothing: what the process needs anyway. Each runs in a child process
// of its own, in turn round by round; the archive holds a message and a signature that expand to
// `MiB` together (XML, compressed about as much as ANAF's). Prints what the download adds over the
// fixed amount as a multiple of the expanded size, last. Needs the local PostgreSQL's environment
// (scripts/pg-local start, then source its env); works in a clone of the demo company that it
// drops at the end.
//
//   build/bench/bench_spv_archive_memory [MiB] [rounds]
#include "anaf_client.h"
#include "bench_report.h"
#include "child_peak.h"
#include "sandbox/sandbox.h"
#include "sandbox/zip_writer.h"
#include "tests/support/company_database.h"
#include "tests/support/temporary_folder.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

using namespace tarvokin;

namespace {

const char *const downloadPath = "/prod/FCTEL/rest/descarcare";


// An invoice-like XML of about `bytes`: lines that differ in their numbers, as a long invoice's do.
std::string invoiceXml(std::size_t bytes, const char *root)
{
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root + ">";
    for (unsigned line = 1; xml.size() < bytes; ++line)
        xml += "<cac:InvoiceLine><cbc:ID>" + std::to_string(line) +
               "</cbc:ID><cbc:InvoicedQuantity unitCode=\"KGM\">" + std::to_string(line * 7 % 1000) +
               "</cbc:InvoicedQuantity><cbc:LineExtensionAmount currencyID=\"RON\">" +
               std::to_string(line * 13 % 100000) + ".50</cbc:LineExtensionAmount><cac:Item><cbc:Name>Grau panificatie" +
               " lot " + std::to_string(line % 97) + "</cbc:Name></cac:Item></cac:InvoiceLine>";
    return xml + "</" + root + ">";
}

} // namespace

int main(int argc, char **argv)
try {
    const std::size_t mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::size_t expanded = mib << 20;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-spv");
    std::vector<double> ours, fixed;
    std::size_t archiveBytes = 0;
    {
        sandbox::Options options;
        options.stateFolder = folder / "sandbox";
        options.callsPerMinute = 0;
        options.receivedInvoices = 0;
        sandbox::Sandbox box(options);
        box.start();
        testsupport::CompanyDatabase company("kesp_bench_spv");

        std::string archive;
        {
            sandbox::ZipWriter writer;
            writer.add("5001.xml", invoiceXml(expanded / 2, "Invoice"));
            writer.add("semnatura_5001.xml", invoiceXml(expanded - expanded / 2, "Signature"));
            archive = writer.finish();
        }
        archiveBytes = archive.size();

        // A child's whole download of message `id`, whose answer must have HTTP status `expected`
        // (else the child fails, and the measure with it).
        auto download = [&](const std::string &id, int expected) {
            bench::AnafClient client(company, bench::sandboxSettings(box, folder / "certificates"));
            int status = 0;
            std::string text, error;
            client.proc.GetMesajToateApi("prod", id, "5001", "12345674", "Factura cu id_incarcare=5001", "FACTURA PRIMITA",
                                  "202603291405", "", status, text, error);
            if (status != expected)
                throw std::runtime_error("the download of message " + id + " was answered " + std::to_string(status) +
                                         ", not " + std::to_string(expected) + ": " + text);
            if (!error.empty())
                throw std::runtime_error("the message was not stored: " + error);
        };

        for (int round = 0; round < rounds; ++round) {
            box.script().clear();
            box.script().enqueue(sandbox::Role::Api, "GET", downloadPath, sandbox::Answer::text(404, "nu"));
            fixed.push_back(static_cast<double>(bench::peakKiB([&] { download("fixed", 404); })));
            box.script().enqueue(sandbox::Role::Api, "GET", downloadPath,
                                 sandbox::Answer::text(200, archive, "application/zip"));
            ours.push_back(static_cast<double>(bench::peakKiB([&] { download("3000" + std::to_string(round), 200); })));
        }
    }
    std::filesystem::remove_all(folder);
    curl_global_cleanup();

    const double o = bench::median(ours) / 1024, f = bench::median(fixed) / 1024;
    const double grown = o - f, size = static_cast<double>(expanded) / (1 << 20);
    std::printf("one download of %zu KiB expanding to %.0f MiB, stored in prod, %d rounds, median peak\n",
                archiveBytes >> 10, size, rounds);
    std::printf("answered 404 (the fixed amount)  %8.1f MiB\n", f);
    std::printf("stored                            %8.1f MiB  (%.1f MiB more)\n", o, grown);
    bench::report("peak memory of an SPV download, added vs expanded size (" + std::to_string(mib) + " MiB)",
                  bench::figure(grown, "MiB"), bench::figure(size, "MiB"), grown / size, 3);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_spv_archive_memory: %s\n", failure.what());
    return 1;
}
