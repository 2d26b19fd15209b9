#include "common/dates.h"

#include <cstdio>
#include <ctime>

namespace tarvokin {
namespace {

using namespace std::chrono;

// Reads exactly `width` decimal digits at `pos`; -1 when any is not a digit or the text is short.
int digits(std::string_view text, size_t pos, size_t width)
{
    if (pos + width > text.size())
        return -1;
    int value = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

[[noreturn]] void refuse(std::string_view what, std::string_view text)
{
    throw DateFormatError(std::string(what) + " invalid: \"" + std::string(text) + "\"");
}

Date dateAt(std::string_view text, std::string_view whole)
{
    int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (text.size() < 10 || y < 0 || m < 0 || d < 0 || text[4] != '-' || text[7] != '-')
        refuse("date", whole);
    Date date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!date.ok())
        refuse("date", whole);
    return date;
}

} // namespace

std::string toIsoDate(Date date)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buf;
}

Date parseIsoDate(std::string_view text)
{
    if (text.size() != 10)
        refuse("date", text);
    return dateAt(text, text);
}

std::string toIsoDateTime(DateTime moment)
{
    auto day = floor<days>(moment);
    hh_mm_ss<microseconds> time{moment - day};
    std::string out = toIsoDate(Date{day});
    char buf[32];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    out += buf;
    if (auto micros = time.subseconds().count(); micros != 0) {
        std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(micros));
        out += buf;
    }
    return out;
}

DateTime parseIsoDateTime(std::string_view text)
{
    Date date = dateAt(text, text);
    if (text.size() == 10)
        return startOfDay(date);
    if (text.size() < 16 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':')
        refuse("date-time", text);
    int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = 0;
    long long micros = 0;
    size_t pos = 16;
    if (pos < text.size()) {
        if (text[pos] != ':' || (s = digits(text, pos + 1, 2)) < 0)
            refuse("date-time", text);
        pos += 3;
        if (pos < text.size()) {
            if (text[pos] != '.' || pos + 1 == text.size() || text.size() - pos - 1 > 6)
                refuse("date-time", text);
            int places = static_cast<int>(text.size() - pos - 1);
            int fraction = digits(text, pos + 1, places);
            if (fraction < 0)
                refuse("date-time", text);
            micros = fraction;
            for (int i = places; i < 6; ++i)
                micros *= 10;
        }
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s > 59)
        refuse("date-time", text);
    return startOfDay(date) + hours{h} + minutes{mi} + seconds{s} + microseconds{micros};
}

DateTime startOfDay(Date date)
{
    return DateTime{local_days{date}.time_since_epoch()};
}

Date dateOf(DateTime moment)
{
    return Date{floor<days>(moment)};
}

DateTime makeDateTime(Date date, int hour, int minute, int second)
{
    return startOfDay(date) + hours{hour} + minutes{minute} + seconds{second};
}

DateTime now()
{
    auto wall = system_clock::now();
    std::time_t t = system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&t, &local);
    auto micros = duration_cast<microseconds>(wall.time_since_epoch()) % seconds{1};
    Date date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
              day{static_cast<unsigned>(local.tm_mday)}};
    return makeDateTime(date, local.tm_hour, local.tm_min, local.tm_sec) + micros;
}

Date today()
{
    return dateOf(now());
}

} // namespace tarvokin
