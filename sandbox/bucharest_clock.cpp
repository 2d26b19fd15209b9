#include "sandbox/bucharest_clock.h"

#include <atomic>
#include <cstdio>

namespace tarvokin::sandbox {

namespace {

using namespace std::chrono;

std::atomic<std::int64_t> advancedMillis{0};

// EU summer time starts and ends at 01:00 UTC on the last Sunday of March and October.
sys_seconds lastSundayAtOneUtc(year y, month m)
{
    sys_days day{year_month_weekday_last{y, m, weekday_last{Sunday}}};
    return day + hours(1);
}

std::string format(BucharestClock::LocalMillis local, const char *pattern, bool dayFirst)
{
    auto day = floor<days>(local);
    year_month_day date{day};
    hh_mm_ss<milliseconds> time{local - day};
    char text[32];
    if (dayFirst)
        std::snprintf(text, sizeof text, pattern, static_cast<unsigned>(date.day()),
                      static_cast<unsigned>(date.month()), static_cast<int>(date.year()),
                      static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
    else
        std::snprintf(text, sizeof text, pattern, static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                      static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()));
    return text;
}

} // namespace

bool BucharestClock::summerTime(SysMillis moment)
{
    year y = year_month_day{floor<days>(moment)}.year();
    return moment >= lastSundayAtOneUtc(y, March) && moment < lastSundayAtOneUtc(y, October);
}

minutes BucharestClock::offset(SysMillis moment)
{
    return summerTime(moment) ? hours(3) : hours(2);
}

BucharestClock::LocalMillis BucharestClock::local(SysMillis moment)
{
    return LocalMillis{moment.time_since_epoch() + offset(moment)};
}

BucharestClock::SysMillis BucharestClock::now()
{
    return floor<milliseconds>(system_clock::now()) + milliseconds(advancedMillis.load());
}

void BucharestClock::advance(milliseconds by)
{
    advancedMillis += by.count();
}

void BucharestClock::resetAdvance()
{
    advancedMillis = 0;
}

BucharestClock::SysMillis BucharestClock::fromUnixMillis(std::int64_t millis)
{
    return SysMillis{milliseconds(millis)};
}

std::int64_t BucharestClock::unixMillis(SysMillis moment)
{
    return moment.time_since_epoch().count();
}

std::string BucharestClock::compact(SysMillis moment)
{
    return format(local(moment), "%04d%02u%02u%02d%02d", false);
}

std::string BucharestClock::dayFirst(SysMillis moment)
{
    return format(local(moment), "%02u-%02u-%04d %02d:%02d:%02d", true);
}

} // namespace tarvokin::sandbox
