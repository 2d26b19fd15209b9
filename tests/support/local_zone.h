#pragma once
// Local date-times for tests, and a scope that runs under another time zone (TZ).

#include "common/dates.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tarvokin::testsupport {

// Sets TZ for its lifetime and restores the process's own afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    std::optional<std::string> old_;
};

inline DateTime localAt(int y, unsigned m, unsigned d, int h, int mi, int s, int ms = 0)
{
    return makeDateTime(Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}, h, mi, s) +
           std::chrono::milliseconds(ms);
}

} // namespace tarvokin::testsupport
