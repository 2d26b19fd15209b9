#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tarvokin::sandbox {

// Counts calls per key over one calendar day of Bucharest, as ANAF's per-day limits do; at
// midnight every count starts afresh. Thread-safe.
class DailyCounter {
public:
    // Counts this call and returns true, unless `limit` calls were already counted today for
    // `key` (a refused call is not counted). A limit of 0 or less admits everything.
    bool admit(const std::string &key, int limit, std::int64_t nowMillis);
    void clear();

private:
    std::mutex mutex_;
    std::string day_; // "yyyyMMdd" of the counts held
    std::map<std::string, int> counts_;
};

} // namespace tarvokin::sandbox
