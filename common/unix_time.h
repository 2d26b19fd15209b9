#pragma once
// Local wall-clock date-times as moments: seconds since 1970-01-01 00:00:00 UTC.

#include "common/dates.h"

#include <cstdint>

namespace tarvokin {

// The whole seconds from the epoch to the moment a local date-time stands for under the machine's
// time-zone rules (TZ, else the system's zone); the fraction of a second is dropped. A wall-clock
// time that occurs twice (the hour a summer time ends) or not at all (the hour it starts) is
// placed as the C library's mktime places it. Before 1970 the count is negative. Throws
// std::range_error when the C library cannot place the moment.
std::int64_t unixSecondsOf(DateTime local);

} // namespace tarvokin
