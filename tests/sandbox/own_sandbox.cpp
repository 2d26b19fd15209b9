#include "own_sandbox.h"

#include "tests/support/temporary_folder.h"

#include <chrono>
#include <cstdlib>

namespace tarvokin::sandbox::test {

Options OwnSandbox::defaults()
{
    Options options;
    options.processingDelay = std::chrono::milliseconds(0);
    options.callsPerMinute = 0;
    options.receivedInvoices = 0;
    return options;
}

OwnSandbox::OwnSandbox(Options options) : options_(std::move(options))
{
    folder_ = tarvokin::testsupport::makeTemporaryFolder("tarvokin-own-sandbox");
    options_.stateFolder = folder_;
    restart();
}

OwnSandbox::~OwnSandbox()
{
    sandbox_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void OwnSandbox::restart()
{
    sandbox_.reset();
    sandbox_ = std::make_unique<Sandbox>(options_);
    sandbox_->start();
}

httplib::Client OwnSandbox::api()
{
    httplib::Client client(sandbox_->baseUrl(Role::Api));
    client.set_ca_cert_path(sandbox_->caFile().c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(std::chrono::seconds(30));
    client.set_default_headers({{"Authorization", "Bearer tvk-demo-at-ana"}});
    return client;
}

httplib::Result OwnSandbox::get(const std::string &target)
{
    return api().Get(target);
}

nlohmann::json OwnSandbox::listPage(int page)
{
    using namespace std::chrono;
    const long long now =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const long long start = now - 59LL * 24 * 3600 * 1000;
    auto answer = get("/prod/FCTEL/rest/listaMesajePaginatieFactura?startTime=" +
                      std::to_string(start) + "&endTime=" + std::to_string(now - 1) + "&cif=" +
                      options_.companyCif + "&pagina=" + std::to_string(page));
    if (!answer)
        return nlohmann::json{{"eroare", "no answer"}};
    return nlohmann::json::parse(answer->body, nullptr, false);
}

} // namespace tarvokin::sandbox::test
