// What a company's SPV of 1,500 received invoices costs the sandbox against one of 24: start on a
// state folder made before, a page of the paged list, and a download, each pair interleaved, over
// HTTPS on loopback with one libcurl handle per sandbox. Prints the medians and the ratios, the
// download's last.
//
//   build/bench/bench_spv_scale [downloads]
#include "bench_report.h"
#include "sandbox/sandbox.h"
#include "sandbox/realistic_state.h"
#include "sandbox/received_invoices.h"
#include "tests/support/temporary_folder.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tarvokin;

namespace {

// One company's sandbox in a folder of its own, and a libcurl handle that keeps its connection.
class Company {
public:
    explicit Company(int received) : received_(received)
    {
        options_.stateFolder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-bench-spv");
        options_.callsPerMinute = 0;
        options_.receivedInvoices = received;
        restart();
        curl_easy_setopt(curl_.get(), CURLOPT_CAINFO, box_->caFile().c_str());
        curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &body_);
    }
    ~Company()
    {
        box_.reset();
        std::filesystem::remove_all(options_.stateFolder);
    }

    void restart()
    {
        box_.reset();
        box_ = std::make_unique<sandbox::Sandbox>(options_);
        box_->start();
        // Each message is downloaded many times here.
        sandbox::EfacturaLimits unlimited;
        unlimited.downloadsPerMessage = 0;
        box_->state().setLimits(unlimited);
    }

    int received() const { return received_; }

    const std::string &get(const std::string &target, const char *expected)
    {
        const std::string url = box_->baseUrl(sandbox::Role::Api) + target;
        curl_easy_setopt(curl_.get(), CURLOPT_URL, url.c_str());
        body_.clear();
        CURLcode code = curl_easy_perform(curl_.get());
        if (code != CURLE_OK || body_.find(expected) == std::string::npos)
            throw std::runtime_error("GET " + target + " failed: " + curl_easy_strerror(code) +
                                     " " + body_.substr(0, 200));
        return body_;
    }

    void listFirstPage()
    {
        using namespace std::chrono;
        const long long now =
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        get("/prod/FCTEL/rest/listaMesajePaginatieFactura?startTime=" +
                std::to_string(now - 59LL * 86400000) + "&endTime=" + std::to_string(now - 1) +
                "&cif=12345674&pagina=1",
            "\"mesaje\"");
    }

    void download(int message)
    {
        get("/prod/FCTEL/rest/descarcare?id=" +
                std::to_string(sandbox::ReceivedInvoices::firstMessageId + message % received_),
            "PK");
    }

private:
    static size_t collect(char *data, size_t size, size_t count, void *target)
    {
        static_cast<std::string *>(target)->append(data, size * count);
        return size * count;
    }

    int received_;
    sandbox::Options options_;
    std::unique_ptr<sandbox::Sandbox> box_;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_{curl_easy_init(), &curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{
        curl_slist_append(nullptr, "Authorization: Bearer tvk-demo-at-ana"), &curl_slist_free_all};
    std::string body_;
};

void compare(const char *what, const std::vector<double> &ours, const std::vector<double> &baseline,
             double goal)
{
    const double o = bench::median(ours), b = bench::median(baseline);
    std::printf("%-12s 1,500 received %9.3f ms   24 received %9.3f ms\n", what, o * 1e3, b * 1e3);
    bench::report(std::string("SPV of 1,500 received invoices vs 24: ") + what,
                  bench::figure(o * 1e3, "ms"), bench::figure(b * 1e3, "ms"), o / b, goal);
}

} // namespace

int main(int argc, char **argv)
try {
    const int downloads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1500;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    {
        Company large(1500), small(24);
        std::vector<double> startLarge, startSmall, listLarge, listSmall, downLarge, downSmall;
        for (int i = 0; i < 5; ++i) {
            startSmall.push_back(bench::timed([&] { small.restart(); }));
            startLarge.push_back(bench::timed([&] { large.restart(); }));
        }
        for (int i = 0; i < 30; ++i) {
            listSmall.push_back(bench::timed([&] { small.listFirstPage(); }));
            listLarge.push_back(bench::timed([&] { large.listFirstPage(); }));
        }
        for (int i = 0; i < downloads; ++i) {
            downSmall.push_back(bench::timed([&] { small.download(i); }));
            downLarge.push_back(bench::timed([&] { large.download(i); }));
        }
        compare("start", startLarge, startSmall, 20);
        compare("list page", listLarge, listSmall, 30);
        compare("download", downLarge, downSmall, 1.5);
    }
    curl_global_cleanup();
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_spv_scale: %s\n", failure.what());
    return 1;
}
