#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvokin::sandbox {

// Wall-clock time of Europe/Bucharest (EET, with EU summer time), which ANAF writes its dates in.
// The rule is computed here so that nothing depends on the machine's zone or zone database.
class BucharestClock {
public:
    using SysMillis = std::chrono::sys_time<std::chrono::milliseconds>;
    using LocalMillis = std::chrono::local_time<std::chrono::milliseconds>;

    static std::chrono::minutes offset(SysMillis moment);
    static LocalMillis local(SysMillis moment);
    static bool summerTime(SysMillis moment);

    // The sandbox's current time: the machine's clock, moved by what advance() added.
    static SysMillis now();
    // Moves the sandbox's clock forward (or back, when negative) by `by` for every sandbox of the
    // process, as ANAF's clock does when it runs apart from the client's: tests use it for a
    // client machine that slept, or a clock that jumped. resetAdvance() brings it back.
    static void advance(std::chrono::milliseconds by);
    static void resetAdvance();
    static SysMillis fromUnixMillis(std::int64_t millis);
    static std::int64_t unixMillis(SysMillis moment);

    // "yyyyMMddHHmm" in Bucharest time, as in dateResponse and data_creare.
    static std::string compact(SysMillis moment);
    // "dd-MM-yyyy HH:mm:ss" in Bucharest time, as ANAF's error texts write moments.
    static std::string dayFirst(SysMillis moment);
};

} // namespace tarvokin::sandbox
