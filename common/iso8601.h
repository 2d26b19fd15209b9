#pragma once
// Reading ISO 8601 date-times as the public time services write them.

#include "common/dates.h"

#include <optional>
#include <string_view>

namespace tarvokin {

// Reads "date", or "date" "T" "time" with an optional zone designator at the end.
//
// The date is a calendar date (YYYY-MM-DD or YYYYMMDD), a week date (YYYY-Www-D or YYYYWwwD, the
// day 1 for Monday to 7) or an ordinal date (YYYY-DDD or YYYYDDD). The time is hh:mm, hh:mm:ss,
// hhmm or hhmmss, the seconds optionally followed by a fraction after "." or ",". The fraction is
// rounded to the nearest millisecond (half up), and 1000 ms carry into the next second. 24:00 (with
// zero seconds and fraction) is midnight at the end of the day; a second of 60 is the first second
// of the next minute. The zone is "Z", or "+" or "-" with hh, hhmm or hh:mm: a non-zero offset is
// taken off, giving the same moment in UTC; no designator, "Z" or a zero offset give the
// date-time as written. A date alone is midnight at its start.
//
// Anything else gives nothing: other characters, characters after the zone, a month, day, week,
// hour, minute or offset out of range.
std::optional<DateTime> readIso8601(std::string_view text);

} // namespace tarvokin
