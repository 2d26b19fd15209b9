#include "sandbox/time_service.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

namespace {

using namespace std::chrono;

const char *dayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                          "Thursday", "Friday", "Saturday"};

struct Parts {
    int year;
    unsigned month, day, weekday, dayOfYear;
    int hour, minute, second, millisecond;
};

Parts split(local_time<milliseconds> local)
{
    auto dayPoint = floor<days>(local);
    year_month_day date{dayPoint};
    hh_mm_ss<milliseconds> time{local - dayPoint};
    auto firstOfYear = local_days{date.year() / January / 1};
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            weekday{dayPoint}.c_encoding(),
            static_cast<unsigned>((dayPoint - firstOfYear).count() + 1),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count()),
            static_cast<int>(time.subseconds().count())};
}

std::string isoLocal(const Parts &p, const char *fractionSuffix)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%s", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.millisecond, fractionSuffix);
    return text;
}

std::string offsetText(minutes offset)
{
    char text[16];
    std::snprintf(text, sizeof text, "+%02d:%02d", static_cast<int>(offset.count() / 60),
                  static_cast<int>(offset.count() % 60));
    return text;
}

} // namespace

std::optional<Answer> TimeService::primary(const RequestRecord &request)
{
    if (request.method != "GET" || request.path != "/api/Time/current/zone")
        return std::nullopt;
    if (request.param("timeZone").value_or("") != "Europe/Bucharest")
        return Answer::text(400, "Invalid Timezone");
    auto now = BucharestClock::now();
    Parts p = split(BucharestClock::local(now));
    char date[16], time[8];
    std::snprintf(date, sizeof date, "%02u/%02u/%04d", p.month, p.day, p.year);
    std::snprintf(time, sizeof time, "%02d:%02d", p.hour, p.minute);
    // Seven fractional digits, as that service writes them.
    return Answer::json(200, {{"year", p.year},
                              {"month", p.month},
                              {"day", p.day},
                              {"hour", p.hour},
                              {"minute", p.minute},
                              {"seconds", p.second},
                              {"milliSeconds", p.millisecond},
                              {"dateTime", isoLocal(p, "0000")},
                              {"date", date},
                              {"time", time},
                              {"timeZone", "Europe/Bucharest"},
                              {"dayOfWeek", dayNames[p.weekday]},
                              {"dstActive", BucharestClock::summerTime(now)}});
}

std::optional<Answer> TimeService::secondary(const RequestRecord &request)
{
    if (request.method != "GET" || request.path.rfind("/api/timezone/", 0) != 0)
        return std::nullopt;
    if (request.path != "/api/timezone/Europe/Bucharest")
        return Answer::json(404, {{"error", "unknown location"}});
    auto now = BucharestClock::now();
    bool summer = BucharestClock::summerTime(now);
    std::string offset = offsetText(BucharestClock::offset(now));
    Parts local = split(BucharestClock::local(now));
    Parts utc = split(local_time<milliseconds>{now.time_since_epoch()});
    return Answer::json(200, {{"abbreviation", summer ? "EEST" : "EET"},
                              {"client_ip", "127.0.0.1"},
                              {"datetime", isoLocal(local, "000") + offset},
                              {"day_of_week", local.weekday},
                              {"day_of_year", local.dayOfYear},
                              {"dst", summer},
                              {"dst_offset", summer ? 3600 : 0},
                              {"raw_offset", 7200},
                              {"timezone", "Europe/Bucharest"},
                              {"unixtime", BucharestClock::unixMillis(now) / 1000},
                              {"utc_datetime", isoLocal(utc, "000+00:00")},
                              {"utc_offset", offset},
                              {"week_number", (local.dayOfYear + 6) / 7}});
}

} // namespace tarvokin::sandbox
