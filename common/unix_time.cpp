#include "common/unix_time.h"

#include <cerrno>
#include <ctime>
#include <stdexcept>

namespace tarvokin {

std::int64_t unixSecondsOf(DateTime local)
{
    using namespace std::chrono;
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{floor<seconds>(local - day)};
    std::tm parts{};
    parts.tm_year = static_cast<int>(date.year()) - 1900;
    parts.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    parts.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    parts.tm_hour = static_cast<int>(time.hours().count());
    parts.tm_min = static_cast<int>(time.minutes().count());
    parts.tm_sec = static_cast<int>(time.seconds().count());
    parts.tm_isdst = -1; // let the zone's rules decide
    errno = 0;
    const std::time_t moment = std::mktime(&parts);
    // -1 is also 1969-12-31 23:59:59 UTC; only errno tells a failure.
    if (moment == static_cast<std::time_t>(-1) && errno != 0)
        throw std::range_error("the date-time " + toIsoDateTime(local) + " cannot be placed in the local time zone");
    return static_cast<std::int64_t>(moment);
}

} // namespace tarvokin
