#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sandbox/sandbox.h"

namespace tarvokin::sandbox::test {

// A realistic sandbox of a test's own, with the options it chooses, in a folder of its own that
// outlives restarts within the test and goes with the object.
class OwnSandbox {
public:
    // Realistic mode, no processing time, no per-minute limit, no received invoices.
    static Options defaults();

    explicit OwnSandbox(Options options = defaults());
    ~OwnSandbox();
    OwnSandbox(const OwnSandbox &) = delete;
    OwnSandbox &operator=(const OwnSandbox &) = delete;

    // Stops the running sandbox and starts another on the same folder.
    void restart();
    Sandbox &sandbox() { return *sandbox_; }
    // An api client as the demo operator ana, trusting only the sandbox's CA.
    httplib::Client api();
    httplib::Result get(const std::string &target);
    // One page of the paged list over the last 59 days, as parsed JSON.
    nlohmann::json listPage(int page);

private:
    std::filesystem::path folder_;
    Options options_;
    std::unique_ptr<Sandbox> sandbox_;
};

} // namespace tarvokin::sandbox::test
