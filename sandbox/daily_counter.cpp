#include "sandbox/daily_counter.h"

#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

bool DailyCounter::admit(const std::string &key, int limit, std::int64_t nowMillis)
{
    if (limit <= 0)
        return true;
    const std::string day =
        BucharestClock::compact(BucharestClock::fromUnixMillis(nowMillis)).substr(0, 8);
    std::lock_guard lock(mutex_);
    if (day != day_) {
        day_ = day;
        counts_.clear();
    }
    int &count = counts_[key];
    if (count >= limit)
        return false;
    ++count;
    return true;
}

void DailyCounter::clear()
{
    std::lock_guard lock(mutex_);
    counts_.clear();
}

} // namespace tarvokin::sandbox
