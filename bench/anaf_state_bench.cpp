// What a state query costs through the ANAF client (GetStare_eFactApi in "prod": the token and
// the upload record read from the company database, the answer checked and its state stored)
// against a bare libcurl loop that reuses one handle for the same request, both to the sandbox
// over HTTPS on loopback, interleaved query by query. Needs the local PostgreSQL's environment
// (scripts/pg-local start, then source its env); works in a clone of the demo company that it
// drops at the end. Prints the median of each, the TCP connections each opened, the ratio last.
//
//   build/bench/bench_anaf_state [queries]
#include "anaf_client.h"
#include "bare_state_query.h"
#include "bench_report.h"
#include "platform/db/field_list.h"
#include "platform/db/query.h"
#include "sandbox/sandbox.h"
#include "tests/support/company_database.h"
#include "tests/support/temporary_folder.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <memory>

using namespace tarvokin;
int main(int argc, char **argv)
try {
    const int queries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-anaf");
    double b = 0, o = 0, d = 0;
    long bareConnections = 0, ourConnections = 0;
    {
        sandbox::Options options;
        options.stateFolder = folder / "sandbox";
        options.callsPerMinute = 0;
        options.receivedInvoices = 0;
        sandbox::Sandbox box(options);
        box.start();

        testsupport::CompanyDatabase company("kesp_bench");
        bench::AnafClient client(company, bench::sandboxSettings(box, folder / "certificates"));

        // One self-billed document with an upload index.
        company.run("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, data_incarcare, index_incarcare, err_incarcare,"
                    " stare, data_stare) SELECT data_doc, tip_doc, nr_doc, '202603011200', '5001', '', 'in prelucrare',"
                    " now() FROM doc WHERE tip_doc = 'FactFI' AND nr_doc NOT IN (SELECT nr_doc FROM anaf_e_fact)"
                    " ORDER BY nr_doc LIMIT 1");
        db::Connection connection(testsupport::pgSettings(company.name()));
        db::Query key(connection, "key", "select data_doc, tip_doc, nr_doc from anaf_e_fact where index_incarcare = '5001'",
                      db::parseFieldList("data_doc: date; tip_doc: text(7); nr_doc: text(15)"));
        key.open();
        const Date dataDoc = key.asDate("data_doc");
        const std::string tipDoc = key.asString("tip_doc"), nrDoc = key.asString("nr_doc");

        bench::BareStateQuery bare(box.baseUrl(sandbox::Role::Api), box.caFile(), "5001");
        auto ours = [&] {
            int status = 0;
            std::string text, content;
            client.proc.GetStare_eFactApi("prod", dataDoc, tipDoc, nrDoc, status, text, content);
            if (status != 200)
                throw std::runtime_error("the state query answered " + std::to_string(status));
        };

        // The same database work without the request: the token read, the upload record read and
        // the state stored, each one exchange with the server.
        db::Query &record = client.dm.dsAnaf_eFact;
        auto databaseWork = [&] {
            client.proc.GetUserAccessToken(client.dmCon.glUser, "eFact");
            record.close();
            record.param("pDataDoc").setDate(dataDoc);
            record.param("pTipDoc").setString(tipDoc);
            record.param("pNrDoc").setString(nrDoc);
            record.open();
            record.edit();
            record.setString("stare", record.asString("stare"));
            record.post();
        };

        std::vector<double> baseline, ourTimes, databaseTimes;
        for (int i = 0; i < queries; ++i) {
            baseline.push_back(bench::timed(std::ref(bare)));
            ourTimes.push_back(bench::timed(ours));
            databaseTimes.push_back(bench::timed(databaseWork));
        }
        b = bench::median(baseline);
        o = bench::median(ourTimes);
        d = bench::median(databaseTimes);
        ourConnections = client.proc.RESTClientAnaf.session().connectionsOpened();
        bareConnections = bare.connections();
        key.close();
    }
    std::filesystem::remove_all(folder);
    curl_global_cleanup();
    std::printf("%d state queries to the sandbox over HTTPS, interleaved, median\n", queries);
    std::printf("bare libcurl, one handle  %8.3f ms  (%ld TCP connections)\n", b * 1e3, bareConnections);
    std::printf("GetStare_eFactApi         %8.3f ms  (%ld TCP connections)\n", o * 1e3, ourConnections);
    std::printf("  its database work alone %8.3f ms  (three exchanges with the server)\n", d * 1e3);
    bench::report("GetStare_eFactApi vs bare libcurl (" + std::to_string(queries) + " queries)",
                  bench::figure(o * 1e3, "ms"), bench::figure(b * 1e3, "ms"), o / b, 1.5);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_anaf_state: %s\n", failure.what());
    return 1;
}
