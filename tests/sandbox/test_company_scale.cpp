#include <chrono>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "own_sandbox.h"
#include "sandbox/script.h"

namespace tarvokin::sandbox::test {
namespace {

using namespace std::chrono_literals;

const std::string download = "/prod/FCTEL/rest/descarcare?id=";

std::string errorOf(const httplib::Result &answer)
{
    if (answer->get_header_value("Content-Type") == "application/zip")
        return {};
    return nlohmann::json::parse(answer->body).value("eroare", "");
}

TEST(CompanyScale, twelve_hundred_received_invoices_list_in_pages_of_500_500_and_200)
{
    Options options = OwnSandbox::defaults();
    options.receivedInvoices = 1200;
    OwnSandbox own(options);
    std::set<std::string> ids;
    for (int page = 1; page <= 3; ++page) {
        const auto body = own.listPage(page);
        ASSERT_TRUE(body.contains("mesaje")) << body.dump();
        EXPECT_EQ(body["mesaje"].size(), page < 3 ? 500u : 200u);
        EXPECT_EQ(body["numar_total_pagini"], 3);
        EXPECT_EQ(body["numar_total_inregistrari"], 1200);
        for (const auto &message : body["mesaje"])
            ids.insert(message["id"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), 1200u);
    EXPECT_EQ(own.sandbox().script().countRequests("/listaMesajePaginatieFactura"), 3u);
    EXPECT_EQ(own.sandbox().script().countRequests("/descarcare"), 0u);
}

TEST(CompanyScale, the_per_minute_limit_answers_429_with_retry_after_then_admits_after_the_minute)
{
    Options options = OwnSandbox::defaults();
    options.callsPerMinute = 3;
    options.minute = 1500ms;
    OwnSandbox own(options);
    auto client = own.api();
    for (int call = 0; call < 3; ++call)
        ASSERT_EQ(client.Get("/TestOauth/jaxrs/hello?name=a")->status, 200) << call;

    auto refused = client.Get("/TestOauth/jaxrs/hello?name=a");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(nlohmann::json::parse(refused->body)["message"],
              "S-a depasit limita maxima de apeluri pe minut stabilita de catre ANAF");
    const std::string retryAfter = refused->get_header_value("Retry-After");
    ASSERT_TRUE(retryAfter == "1" || retryAfter == "2") << retryAfter;

    // The promised wait is enough.
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(retryAfter)));
    EXPECT_EQ(client.Get("/TestOauth/jaxrs/hello?name=a")->status, 200);
}

TEST(CompanyScale, the_eleventh_download_of_one_message_in_a_day_is_refused_with_anafs_text)
{
    Options options = OwnSandbox::defaults();
    options.receivedInvoices = 2;
    OwnSandbox own(options);
    auto client = own.api();
    for (int call = 1; call <= 10; ++call)
        ASSERT_EQ(errorOf(client.Get(download + "3000900001")), "") << call;
    EXPECT_EQ(errorOf(client.Get(download + "3000900001")),
              "S-au facut deja 10 descarcari la mesajul cu id_descarcare=3000900001 in cursul "
              "zilei");
    EXPECT_EQ(errorOf(client.Get(download + "3000900002")), "") << "the limit is per message";
    EXPECT_EQ(own.sandbox().script().countRequests("/descarcare"), 12u);
}

TEST(CompanyScale, a_download_waits_its_latency_while_a_list_request_is_served)
{
    Options options = OwnSandbox::defaults();
    options.receivedInvoices = 2;
    options.downloadLatency = 3s;
    OwnSandbox own(options);
    auto downloading = std::async(std::launch::async, [&own] {
        const auto started = std::chrono::steady_clock::now();
        auto answer = own.get(download + "3000900001");
        return std::make_pair(errorOf(answer), std::chrono::steady_clock::now() - started);
    });
    while (own.sandbox().script().countRequests("/descarcare") == 0)
        std::this_thread::sleep_for(5ms);

    const auto list = own.listPage(1);
    EXPECT_EQ(list["mesaje"].size(), 2u);
    EXPECT_EQ(downloading.wait_for(0s), std::future_status::timeout)
        << "the list waited for the download";
    const auto [error, waited] = downloading.get();
    EXPECT_EQ(error, "");
    EXPECT_GE(waited, 3s);
}

TEST(CompanyScale, the_request_log_keeps_the_latest_requests_and_counts_them_all)
{
    Script script;
    for (std::size_t i = 0; i < Script::logLimit + 5; ++i) {
        RequestRecord record;
        record.path = i % 2 == 0 ? "/prod/FCTEL/rest/descarcare" : "/prod/FCTEL/rest/stareMesaj";
        record.rawQuery = "id=" + std::to_string(i);
        script.record(record);
    }
    const auto kept = script.requests();
    ASSERT_EQ(kept.size(), Script::logLimit);
    EXPECT_EQ(kept.front().rawQuery, "id=5");
    EXPECT_EQ(script.countRequests("/descarcare"), Script::logLimit / 2 + 3);
    EXPECT_EQ(script.countRequests(""), Script::logLimit + 5);
    script.clear();
    EXPECT_EQ(script.countRequests(""), 0u);
}

} // namespace
} // namespace tarvokin::sandbox::test
