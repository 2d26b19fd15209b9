#pragma once
// ANAF's answer 429 (more than its calls per minute): how long to wait before asking again, and the
// wait itself, during which the user interface stays alive.

#include <chrono>
#include <functional>
#include <string>

namespace anaf_rate_limit {

// How many times one request is asked again after a 429 before its failure is reported.
constexpr int maxWaits = 5;

// The wait a Retry-After header asks for, in whole seconds; ANAF's limit is per minute, so a header
// that is missing, a date or not a number means a whole minute. Never more than two minutes.
std::chrono::seconds waitFor(const std::string &retryAfter);

// Lets the user interface process its events until `wait` has passed or `stopped` turns true;
// returns false in the latter case.
bool waitKeepingUiAlive(std::chrono::milliseconds wait, const std::function<bool()> &stopped);

} // namespace anaf_rate_limit
