#include <chrono>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "own_sandbox.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/realistic_state.h"
#include "sandbox/received_invoices.h"

namespace tarvokin::sandbox::test {
namespace {

constexpr std::int64_t day = 24LL * 3600 * 1000;
// Some moment in the sandbox's recent past; the series only does arithmetic on it.
constexpr std::int64_t t0 = 1767225600000; // 2026-01-01 00:00 UTC
const std::string cif = "12345674";

std::map<std::uint64_t, std::int64_t> datesById(const ReceivedInvoices &invoices)
{
    std::map<std::uint64_t, std::int64_t> dates;
    for (const auto &message : invoices.messages())
        dates[message.id] = message.createdMillis;
    return dates;
}

TEST(ReceivedInvoices, a_first_series_spreads_its_count_over_the_58_days_before_it_began)
{
    ReceivedInvoices invoices(ReceivedInvoices::continuing(std::nullopt, cif, 24, t0), t0);
    ASSERT_EQ(invoices.messages().size(), 24u);
    EXPECT_EQ(invoices.messages().front().id, ReceivedInvoices::firstMessageId);
    EXPECT_EQ(invoices.messages().front().requestIndex,
              std::to_string(ReceivedInvoices::firstUploadIndex));
    EXPECT_GE(invoices.messages().front().createdMillis, t0 - 59 * day);
    EXPECT_EQ(invoices.messages().back().createdMillis, t0 - 3600 * 1000);
    for (std::size_t i = 1; i < invoices.messages().size(); ++i) {
        EXPECT_EQ(invoices.messages()[i].id, invoices.messages()[i - 1].id + 1);
        EXPECT_GT(invoices.messages()[i].createdMillis, invoices.messages()[i - 1].createdMillis);
    }
    EXPECT_EQ(invoices.find(ReceivedInvoices::firstMessageId + 3)->createdMillis,
              invoices.messages()[3].createdMillis);
    EXPECT_EQ(invoices.find(ReceivedInvoices::firstMessageId + 24), nullptr);
}

TEST(ReceivedInvoices, a_series_kept_across_a_restart_keeps_its_messages_and_adds_those_made_since)
{
    const auto series = ReceivedInvoices::continuing(std::nullopt, cif, 24, t0);
    const ReceivedInvoices first(series, t0);
    const auto before = datesById(first);

    // Ten days later, from the stored series.
    const auto kept = ReceivedInvoices::continuing(series, cif, 24, t0 + 10 * day);
    EXPECT_EQ(kept.anchorMillis, series.anchorMillis);
    const ReceivedInvoices later(kept, t0 + 10 * day);
    const auto after = datesById(later);
    for (const auto &[id, created] : before) {
        ASSERT_EQ(after.count(id), 1u) << id;
        EXPECT_EQ(after.at(id), created) << id;
        EXPECT_EQ(later.find(id)->xml, first.find(id)->xml) << id;
    }
    // 24 per 58 days: four more in ten days, with new ids, none in the future.
    ASSERT_EQ(after.size(), before.size() + 4);
    for (auto made = after.upper_bound(before.rbegin()->first); made != after.end(); ++made) {
        EXPECT_GT(made->second, t0);
        EXPECT_LE(made->second, t0 + 10 * day);
    }

    // A year later only the last 90 days are kept, at the same pace.
    const ReceivedInvoices yearLater(kept, t0 + 365 * day);
    ASSERT_FALSE(yearLater.messages().empty());
    EXPECT_GE(yearLater.messages().front().createdMillis, t0 + 365 * day - 90 * day);
    EXPECT_NEAR(static_cast<double>(yearLater.messages().size()), 24.0 * 90 / 58, 1.0);
    EXPECT_GT(yearLater.messages().front().id, before.rbegin()->first);
}

TEST(ReceivedInvoices, a_running_series_makes_the_messages_due_and_forgets_the_old_ones)
{
    ReceivedInvoices invoices(ReceivedInvoices::continuing(std::nullopt, cif, 58, t0), t0);
    const std::uint64_t newest = invoices.messages().back().id;
    invoices.advance(t0 + 3 * day);
    EXPECT_EQ(invoices.messages().back().id, newest + 3);
    invoices.advance(t0 + 200 * day);
    EXPECT_GE(invoices.messages().front().createdMillis, t0 + 110 * day);
    EXPECT_EQ(invoices.find(newest), nullptr);
}

TEST(ReceivedInvoices, another_count_or_company_starts_a_series_numbered_after_the_old_one)
{
    const auto series = ReceivedInvoices::continuing(std::nullopt, cif, 24, t0);
    const std::uint64_t lastMade =
        ReceivedInvoices(series, t0 + 10 * day).messages().back().id;
    for (const auto &[company, count] :
         {std::tuple<std::string, int>{cif, 120}, std::tuple<std::string, int>{"24681350", 24}}) {
        const auto fresh = ReceivedInvoices::continuing(series, company, count, t0 + 10 * day);
        EXPECT_EQ(fresh.anchorMillis, t0 + 10 * day);
        const ReceivedInvoices invoices(fresh, t0 + 10 * day);
        ASSERT_EQ(invoices.messages().size(), static_cast<std::size_t>(count));
        EXPECT_EQ(invoices.messages().front().id, lastMade + 1) << company << " " << count;
        EXPECT_EQ(invoices.messages().front().cif, company);
    }
}

TEST(ReceivedInvoices, a_restarted_sandbox_lists_the_same_messages_with_the_same_ids_and_dates)
{
    Options options = OwnSandbox::defaults();
    options.receivedInvoices = 30;
    OwnSandbox own(options);
    auto listed = [&own] {
        std::map<std::string, std::tuple<std::string, std::string, std::string>> messages;
        const auto page = own.listPage(1);
        for (const auto &message : page.value("mesaje", nlohmann::json::array()))
            messages[message["id"]] = {message["data_creare"], message["id_solicitare"],
                                       message["detalii"]};
        return messages;
    };
    // The list shows minutes; the state shows the milliseconds a new anchor would move.
    auto moments = [&own] {
        std::map<std::uint64_t, std::int64_t> created;
        const auto now = BucharestClock::unixMillis(BucharestClock::now());
        for (const auto &message : own.sandbox().state().messages("prod", now))
            created[message.id] = message.createdMillis;
        return created;
    };
    const auto before = listed();
    const auto exactly = moments();
    ASSERT_EQ(before.size(), 30u);
    own.restart();
    own.restart();
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(moments(), exactly);
}

} // namespace
} // namespace tarvokin::sandbox::test
