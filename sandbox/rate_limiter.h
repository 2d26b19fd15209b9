#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

namespace tarvokin::sandbox {

// Counts calls over a rolling minute, whose length can be shortened for tests. Thread-safe.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // 0 calls means no limit.
    explicit RateLimiter(int callsPerMinute,
                         std::chrono::milliseconds minute = std::chrono::minutes(1))
        : limit_(callsPerMinute), minute_(minute)
    {
    }

    // Nothing when this call is within the limit, and it is counted; otherwise how long until
    // the limiter would admit the next one. A refused call is not counted.
    std::optional<Clock::duration> admitOrWait(Clock::time_point now = Clock::now());
    // Starts the count afresh.
    void setLimit(int callsPerMinute);

private:
    std::mutex mutex_;
    int limit_;
    std::chrono::milliseconds minute_;
    std::deque<Clock::time_point> calls_;
};

} // namespace tarvokin::sandbox
