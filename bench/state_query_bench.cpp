// What one HTTPS state query to the sandbox costs on loopback, and how much of it was the wait for
// the client's delayed ACK: two sandboxes, one whose listeners leave Nagle's algorithm on (the
// baseline) and one with TCP_NODELAY (as the sandbox runs), each queried over one kept-alive
// libcurl connection, the two interleaved query by query. Prints the median of each and the ratio
// last.
//
//   build/bench/bench_state_query [queries]
#include "bench_report.h"
#include "sandbox/sandbox.h"
#include "tests/support/temporary_folder.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tarvokin::sandbox;
using Clock = std::chrono::steady_clock;

namespace {

struct CurlFree {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// A sandbox in a folder of its own, removed when done.
struct Stand {
    std::filesystem::path folder;
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<CURL, CurlFree> curl{curl_easy_init()};
    std::unique_ptr<curl_slist, ListFree> headers{
        curl_slist_append(nullptr, "Authorization: Bearer tvk-demo-at-ana")};
    std::string url;
    std::string body;

    explicit Stand(bool noDelay)
    {
        folder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-state");
        Options options;
        options.stateFolder = folder;
        options.tcpNoDelay = noDelay;
        options.callsPerMinute = 0;
        options.receivedInvoices = 0;
        sandbox = std::make_unique<Sandbox>(options);
        sandbox->start();
        url = sandbox->baseUrl(Role::Api) + "/prod/FCTEL/rest/stareMesaj?id_incarcare=1";
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, sandbox->caFile().c_str());
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    }
    ~Stand()
    {
        curl.reset();
        sandbox.reset();
        std::filesystem::remove_all(folder);
    }

    double query()
    {
        body.clear();
        auto start = Clock::now();
        CURLcode code = curl_easy_perform(curl.get());
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (code != CURLE_OK || body.find("stareMesajFactura") == std::string::npos)
            throw std::runtime_error("the state query failed: " + std::string(curl_easy_strerror(code)));
        return seconds;
    }
};

} // namespace

int main(int argc, char **argv)
try {
    const int queries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    {
        Stand nagle(false);
        Stand noDelay(true);
        // The first query of each pays the TLS handshake; it is not counted.
        nagle.query();
        noDelay.query();
        std::vector<double> baseline, ours;
        for (int i = 0; i < queries; ++i) {
            baseline.push_back(nagle.query());
            ours.push_back(noDelay.query());
        }
        double before = tarvokin::bench::median(baseline);
        double after = tarvokin::bench::median(ours);
        std::printf("%d state queries each over one kept-alive HTTPS connection, median\n", queries);
        std::printf("listeners without TCP_NODELAY %8.2f ms\n", before * 1e3);
        std::printf("listeners with TCP_NODELAY    %8.2f ms\n", after * 1e3);
        tarvokin::bench::report("state query, sandbox listeners with vs without TCP_NODELAY",
                                tarvokin::bench::figure(after * 1e3, "ms"), tarvokin::bench::figure(before * 1e3, "ms"),
                                after / before, 1.0);
    }
    curl_global_cleanup();
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_state_query: %s\n", failure.what());
    return 1;
}
