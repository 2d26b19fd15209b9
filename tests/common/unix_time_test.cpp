#include "common/unix_time.h"
#include "tests/support/local_zone.h"

#include <gtest/gtest.h>


using namespace tarvokin;
using testsupport::ZoneScope;

namespace {

TEST(UnixTime, counts_whole_seconds_of_the_local_moment_under_the_zone_rules)
{
    {
        ZoneScope utc("UTC");
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(1970, 1, 1, 0, 0, 0)), 0);
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(1970, 1, 1, 0, 0, 0) + std::chrono::milliseconds(999)), 0);
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(1969, 12, 31, 23, 59, 59)), -1);
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(1969, 12, 31, 23, 59, 58) + std::chrono::milliseconds(500)), -2);
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(2026, 3, 29, 14, 5, 7) + std::chrono::microseconds(123456)), 1774793107);
    }
    const DateTime local = testsupport::localAt(2026, 1, 15, 12, 0, 0);
    std::int64_t bucharest = 0, berlin = 0;
    {
        ZoneScope zone("Europe/Bucharest");
        bucharest = unixSecondsOf(local);
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(1970, 1, 1, 2, 0, 0)), 0);
        // Summer time: three hours east of UTC.
        EXPECT_EQ(unixSecondsOf(testsupport::localAt(2026, 7, 1, 3, 0, 0)), unixSecondsOf(testsupport::localAt(2026, 7, 1, 0, 0, 0)) + 3 * 3600);
    }
    {
        ZoneScope zone("Europe/Berlin");
        berlin = unixSecondsOf(local);
    }
    EXPECT_EQ(berlin - bucharest, 3600);
}

} // namespace
