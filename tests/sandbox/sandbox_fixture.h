#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sandbox/realistic_state.h"
#include "sandbox/sandbox.h"

namespace tarvokin::sandbox::test {

// One sandbox for the whole run, in a fresh state folder, with small values: pages of 5, 12
// received invoices, 300 ms of processing, no call limit. Each test starts with an empty script
// and log, realistic mode, no per-minute limit and ANAF's per-day limits counted afresh.
class SandboxTest : public ::testing::Test {
public:
    static constexpr const char *companyCif = "12345674";
    static constexpr const char *anaToken = "tvk-demo-at-ana";
    // The operator of the second company, LIVADA NOUA SRL.
    static constexpr const char *raduToken = "tvk-demo-at-radu";
    static constexpr const char *secondCif = "24681350";
    static constexpr int pageSize = 5;
    static constexpr int receivedInvoices = 12;

    static Sandbox &sandbox();
    static void shutDown();

    // A client of `role` that trusts only the sandbox's CA; `certificate` names a client
    // certificate of the state folder ("ana", "foreign", ...).
    static httplib::Client client(Role role, const std::string &certificate = {});
    static httplib::Result get(Role role, const std::string &target,
                               const httplib::Headers &headers = {});
    static httplib::Result post(Role role, const std::string &target, const std::string &body,
                                const std::string &contentType, const httplib::Headers &headers = {});
    static httplib::Headers bearer(const std::string &token = anaToken);

    static std::string fixture(const std::string &name);
    // The fixture invoice (self-billed: seller 33015741, buyer the demo company) under a number
    // no other upload of the run has, so that it is never taken for a repeat.
    static std::string freshInvoice();
    // Uploads to "/test/FCTEL/rest/upload" + query; the index_incarcare, empty when refused.
    static std::string uploadTest(const std::string &query, const std::string &xml,
                                  const std::string &token = anaToken);
    static nlohmann::json json(const httplib::Result &result);
    // The members of a JSON object in the order they were sent.
    static std::vector<std::string> keysInOrder(const nlohmann::ordered_json &object);
    // The members of an answer's JSON object in the order they were sent.
    static std::vector<std::string> memberOrder(const httplib::Result &result);
    // Attributes of the root element of an XML answer, and the errorMessage of its Errors child
    // (under the key "Errors").
    static std::map<std::string, std::string> xmlAttributes(const std::string &xml);
    static std::map<std::string, std::string> unzip(const std::string &bytes);
    // Polls stareMesaj until the upload leaves "in prelucrare"; returns the last answer's
    // attributes.
    static std::map<std::string, std::string> settledState(const std::string &environment,
                                                           const std::string &index,
                                                           const std::string &token = anaToken);
    static long long nowMillis();

protected:
    void SetUp() override;
};

} // namespace tarvokin::sandbox::test
