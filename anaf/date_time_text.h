#pragma once
// Date-times as the operator reads them: the system's short date format and long time format.

#include "common/dates.h"

#include <string>

// Date, blank, time; with `midnightAsDate`, a date-time of exactly midnight is its date alone.
std::string shortDateLongTime(tarvokin::DateTime moment, bool midnightAsDate = false);
