#pragma once

#include <chrono>
#include <deque>
#include <mutex>

namespace tarvokin::sandbox {

// Counts calls over a rolling minute. Thread-safe.
class RateLimiter {
public:
    // 0 means no limit.
    explicit RateLimiter(int callsPerMinute) : limit_(callsPerMinute) {}

    // True when this call is within the limit; a refused call is not counted.
    bool admit(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    void setLimit(int callsPerMinute);

private:
    std::mutex mutex_;
    int limit_;
    std::deque<std::chrono::steady_clock::time_point> calls_;
};

} // namespace tarvokin::sandbox
