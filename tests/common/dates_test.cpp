#include "common/dates.h"

#include <gtest/gtest.h>

using namespace tarvokin;
using namespace std::chrono;

TEST(Dates, iso_date_round_trips)
{
    Date d{year{2024}, February, day{29}};
    EXPECT_EQ(toIsoDate(d), "2024-02-29");
    EXPECT_EQ(parseIsoDate("2024-02-29"), d);
}

TEST(Dates, malformed_or_impossible_dates_are_refused)
{
    for (const char *text : {"", "2024-2-29", "2023-02-29", "2024-13-01", "2024-01-32", "2024/01/01",
                             "2024-01-01x", "abcd-01-01"}) {
        EXPECT_THROW(parseIsoDate(text), DateFormatError) << text;
    }
}

TEST(Dates, date_time_text_forms_are_read)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"2026-12-12", "2026-12-12 00:00:00"},
        {"2026-12-12 08:05", "2026-12-12 08:05:00"},
        {"2026-12-12T23:59:59", "2026-12-12 23:59:59"},
        {"2026-12-12 23:59:59.5", "2026-12-12 23:59:59.500000"},
        {"2026-12-12 00:00:00.000001", "2026-12-12 00:00:00.000001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toIsoDateTime(parseIsoDateTime(c.text)), c.expected) << c.text;
}

TEST(Dates, malformed_date_times_are_refused)
{
    for (const char *text : {"2026-12-12 24:00", "2026-12-12 10:60", "2026-12-12 10:00:61",
                             "2026-12-12 10:00:00+02", "2026-12-12 10:00:00.", "2026-12-12 10:00:00.1234567",
                             "2026-12-12 10"}) {
        EXPECT_THROW(parseIsoDateTime(text), DateFormatError) << text;
    }
}

TEST(Dates, sixty_calendar_days_back_keep_the_clock_time)
{
    DateTime t = makeDateTime(Date{year{2026}, March, day{1}}, 10, 30);
    DateTime back = startOfDay(Date{local_days{dateOf(t)} - days{60}}) + (t - startOfDay(dateOf(t)));
    EXPECT_EQ(toIsoDateTime(back), "2025-12-31 10:30:00");
}

TEST(Dates, now_and_today_agree)
{
    EXPECT_EQ(dateOf(now()), today());
}
