#include "sandbox/rate_limiter.h"

namespace tarvokin::sandbox {

bool RateLimiter::admit(std::chrono::steady_clock::time_point now)
{
    std::lock_guard lock(mutex_);
    if (limit_ <= 0)
        return true;
    while (!calls_.empty() && now - calls_.front() >= std::chrono::minutes(1))
        calls_.pop_front();
    if (static_cast<int>(calls_.size()) >= limit_)
        return false;
    calls_.push_back(now);
    return true;
}

void RateLimiter::setLimit(int callsPerMinute)
{
    std::lock_guard lock(mutex_);
    limit_ = callsPerMinute;
    calls_.clear();
}

} // namespace tarvokin::sandbox
