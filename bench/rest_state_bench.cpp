// What a state query costs through our REST layer against a bare libcurl loop that reuses one
// handle, both to the same sandbox over HTTPS on loopback, interleaved query by query. Prints the
// median of each, the TCP connections each opened, and the ratio last.
//
//   build/bench/bench_rest_state [queries]
#include "bare_state_query.h"
#include "bench_report.h"
#include "platform/net/rest_client.h"
#include "platform/net/rest_request.h"
#include "platform/net/rest_response.h"
#include "sandbox/sandbox.h"
#include "tests/support/temporary_folder.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tarvokin;
int main(int argc, char **argv)
try {
    const int queries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::filesystem::path folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-rest");
    {
        sandbox::Options options;
        options.stateFolder = folder;
        options.callsPerMinute = 0;
        options.receivedInvoices = 0;
        sandbox::Sandbox box(options);
        box.start();
        const std::string resource = "/prod/FCTEL/rest/stareMesaj";

        // Baseline: one libcurl handle, its options set once.
        bench::BareStateQuery bare(box.baseUrl(sandbox::Role::Api), box.caFile(), "1");

        // Ours: a REST client and request as the ANAF client sets them up.
        net::RestClient client(box.baseUrl(sandbox::Role::Api));
        client.setTls(net::TlsSettings{box.caFile(), {}, {}});
        client.setConnectTimeout(60000);
        client.setReadTimeout(60000);
        net::RestResponse response;
        net::RestRequest request(client, response);
        request.setResource(resource);
        request.addParameter("id_incarcare", "1");
        request.addParameter("Authorization", "Bearer tvk-demo-at-ana", net::RestParameter::Kind::Header);
        auto rest = [&] {
            request.execute();
            if (response.content().find("stareMesajFactura") == std::string::npos)
                throw std::runtime_error("the REST query failed: " + response.statusLine());
        };

        std::vector<double> baseline, ours;
        for (int i = 0; i < queries; ++i) {
            baseline.push_back(bench::timed(std::ref(bare)));
            ours.push_back(bench::timed(rest));
        }
        double b = bench::median(baseline), o = bench::median(ours);
        std::printf("%d state queries to the sandbox over HTTPS, interleaved, median\n", queries);
        std::printf("bare libcurl, one handle  %8.3f ms  (%ld TCP connections)\n", b * 1e3, bare.connections());
        std::printf("RestClient                %8.3f ms  (%ld TCP connections)\n", o * 1e3,
                    client.session().connectionsOpened());
        bench::report("state query, REST layer vs bare libcurl (" + std::to_string(queries) + " queries)",
                      bench::figure(o * 1e3, "ms"), bench::figure(b * 1e3, "ms"), o / b, 1.5);
    }
    std::filesystem::remove_all(folder);
    curl_global_cleanup();
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_rest_state: %s\n", failure.what());
    return 1;
}
