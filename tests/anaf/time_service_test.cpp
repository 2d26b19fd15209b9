// GetDateTime_Timeapi and GetDateTime_Worldtimeapi against the sandbox's time services.
#include "anaf_fixture.h"

#include "anaf/date_time_text.h"
#include "platform/net/http_status_error.h"
#include "platform/net/net_error.h"
#include "tests/support/local_zone.h"

#include <nlohmann/json.hpp>

using namespace anaf_test;
using testsupport::localAt;

namespace {

const char *const primaryPath = "/api/Time/current/zone";
const char *const secondaryPath = "/api/timezone/Europe/Bucharest";

TEST_F(AnafTest, primary_time_service_reads_the_date_time_member_or_gives_no_reading)
{
    const DateTime untouched = localAt(2000, 1, 1, 0, 0, 0);
    struct Case {
        Answer answer;
        std::optional<DateTime> reading;
    } cases[] = {
        {Answer::json(200, {{"dateTime", "2026-03-29T14:05:07.1234567"}, {"timeZone", "Europe/Bucharest"}}),
         localAt(2026, 3, 29, 14, 5, 7, 123)},
        {Answer::json(200, {{"dateTime", "2026-03-29T14:05:07.1234567+03:00"}}), localAt(2026, 3, 29, 11, 5, 7, 123)},
        {Answer::json(200, {{"dateTime", "2026-03-29T23:59:59.9996"}}), localAt(2026, 3, 30, 0, 0, 0)},
        {Answer::text(404, "{\"dateTime\":\"2026-03-29T14:05:07\"}", "application/json"), std::nullopt},
        {Answer::text(200, "[]", "application/json"), std::nullopt},
        {Answer::text(200, "\"2026-03-29T14:05:07\"", "application/json"), std::nullopt},
        {Answer::text(200, "{}", "application/json"), std::nullopt},
        {Answer::text(200, "not json", "application/json"), std::nullopt},
        {Answer::json(200, {{"dateTime", ""}}), std::nullopt},
        {Answer::json(200, {{"dateTime", "yesterday"}}), std::nullopt},
        {Answer::json(200, {{"datetime", "2026-03-29T14:05:07"}}), std::nullopt},
    };
    for (Case &c : cases) {
        box.script().enqueue(Role::Time, "GET", primaryPath, c.answer);
        DateTime reading = untouched;
        const bool read = proc.GetDateTime_Timeapi(reading);
        EXPECT_EQ(read, c.reading.has_value()) << c.answer.body;
        EXPECT_EQ(reading, c.reading.value_or(untouched)) << c.answer.body;
    }
    const auto requests = box.script().requests(Role::Time);
    ASSERT_EQ(requests.size(), std::size(cases));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, primaryPath);
    EXPECT_EQ(requests[0].rawQuery, "timeZone=Europe/Bucharest");
}

TEST_F(AnafTest, time_service_failures_of_the_exchange_reach_the_caller)
{
    box.script().enqueue(Role::Time, "GET", primaryPath, Answer::text(503, "busy"));
    DateTime reading{};
    EXPECT_THROW(proc.GetDateTime_Timeapi(reading), net::HttpStatusError);

    AnafSettings unreachable = settings();
    unreachable.time = "https://127.0.0.1:1";
    TfProcAnaf other(dmCon, unreachable);
    EXPECT_THROW(other.GetDateTime_Timeapi(reading), net::NetError);
}

TEST_F(AnafTest, secondary_time_service_shows_its_reading_and_leaves_out_a_midnight_time)
{
    std::vector<std::string> shown;
    proc.setMessageShower([&shown](const std::string &text) { shown.push_back(text); });
    struct Case {
        Answer answer;
        std::optional<DateTime> reading;
    } cases[] = {
        {Answer::json(200, {{"datetime", "2026-03-29T14:05:07.250+03:00"}}), localAt(2026, 3, 29, 11, 5, 7, 250)},
        {Answer::json(200, {{"datetime", "2026-03-30T00:00:00+00:00"}}), localAt(2026, 3, 30, 0, 0, 0)},
        {Answer::json(200, {{"dateTime", "2026-03-29T14:05:07"}}), std::nullopt},
        {Answer::text(500, "down"), std::nullopt},
    };
    for (Case &c : cases)
        box.script().enqueue(Role::WorldTime, "GET", secondaryPath, c.answer);
    for (Case &c : cases) {
        DateTime reading{};
        if (c.answer.status >= 500) {
            EXPECT_THROW(proc.GetDateTime_Worldtimeapi(reading), net::HttpStatusError);
            continue;
        }
        EXPECT_EQ(proc.GetDateTime_Worldtimeapi(reading), c.reading.has_value());
        if (c.reading) {
            EXPECT_EQ(reading, *c.reading);
        }
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "worldtimeapi = " + shortDateLongTime(localAt(2026, 3, 29, 11, 5, 7, 250)));
    EXPECT_EQ(shown[1], "worldtimeapi = " + shortDateLongTime(localAt(2026, 3, 30, 0, 0, 0), true));
    EXPECT_EQ(shown[1].find(':'), std::string::npos) << shown[1];
    EXPECT_EQ(box.script().requests(Role::WorldTime).front().rawQuery, "");
}

} // namespace
