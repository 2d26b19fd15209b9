#include "sandbox/rate_limiter.h"

namespace tarvokin::sandbox {

std::optional<RateLimiter::Clock::duration> RateLimiter::admitOrWait(Clock::time_point now)
{
    std::lock_guard lock(mutex_);
    if (limit_ <= 0)
        return std::nullopt;
    while (!calls_.empty() && now - calls_.front() >= minute_)
        calls_.pop_front();
    // A place frees up when the oldest counted call leaves the window.
    if (static_cast<int>(calls_.size()) >= limit_)
        return calls_.front() + minute_ - now;
    calls_.push_back(now);
    return std::nullopt;
}

void RateLimiter::setLimit(int callsPerMinute)
{
    std::lock_guard lock(mutex_);
    limit_ = callsPerMinute;
    calls_.clear();
}

} // namespace tarvokin::sandbox
