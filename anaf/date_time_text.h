#pragma once
// Dates and date-times as the operator reads them: the system's short date format and long time
// format. Every text the operator reads in "the system's format" comes from here, so that one run
// shows one format.

#include "common/dates.h"

#include <string>

// The day in the system's short date format.
std::string shortDate(tarvokin::Date day);

// Date, blank, time; with `midnightAsDate`, a date-time of exactly midnight is its date alone.
std::string shortDateLongTime(tarvokin::DateTime moment, bool midnightAsDate = false);
