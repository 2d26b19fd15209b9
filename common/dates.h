#pragma once
// Calendar dates and local date-times as the system passes them around, and their text forms.
// Date-times carry no zone: like PostgreSQL's `timestamp without time zone` they are wall-clock
// readings in the machine's local time.

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvokin {

using Date = std::chrono::year_month_day;
using DateTime = std::chrono::local_time<std::chrono::microseconds>;

// Thrown when a text is not a date or date-time of the expected form.
class DateFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "YYYY-MM-DD".
std::string toIsoDate(Date date);
// Accepts "YYYY-MM-DD"; throws DateFormatError for anything else, an impossible day included.
Date parseIsoDate(std::string_view text);

// "YYYY-MM-DD HH:MM:SS", followed by ".ffffff" only when the microseconds are not zero.
std::string toIsoDateTime(DateTime moment);
// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" with an optional fraction of up
// to six digits; "T" may stand for the blank. A trailing zone designator is refused.
DateTime parseIsoDateTime(std::string_view text);

DateTime startOfDay(Date date);
Date dateOf(DateTime moment);
DateTime makeDateTime(Date date, int hour, int minute, int second = 0);

// The machine's local calendar date and wall-clock time now.
Date today();
DateTime now();

} // namespace tarvokin
