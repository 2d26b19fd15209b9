#include "workbench/spv_clock.h"

#include "anaf/u_fProcAnaf.h"
#include "common/unix_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <exception>

using namespace tarvokin;

namespace {

// The time service reads the clock of Europe/Bucharest, while the list's bounds are taken as the
// machine's own wall-clock time: the reading is carried over to the machine's zone, which changes
// nothing on a workstation set to Romanian time. Without the zone's rules the reading stays as it is.
DateTime bucharestToLocal(DateTime bucharest)
{
    using namespace std::chrono;
    const QTimeZone zone("Europe/Bucharest");
    if (!zone.isValid())
        return bucharest;
    const auto days = floor<std::chrono::days>(bucharest);
    const year_month_day ymd{days};
    const hh_mm_ss<microseconds> time{bucharest - days};
    const QDateTime there(QDate(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())),
                          QTime(int(time.hours().count()), int(time.minutes().count()),
                                int(time.seconds().count())),
                          zone);
    const QDateTime here = there.toLocalTime();
    const QDate d = here.date();
    const QTime t = here.time();
    return makeDateTime(Date{year{d.year()} / d.month() / d.day()}, t.hour(), t.minute(), t.second()) +
           time.subseconds();
}

} // namespace

TfMorlidex_Fact::SpvWindow TfMorlidex_Fact::spvWindow(std::optional<DateTime> serviceTime, DateTime localNow)
{
    using namespace std::chrono;
    SpvWindow window;
    if (serviceTime) {
        window.end = *serviceTime - milliseconds(1000);
        window.start = window.end - days(60) + milliseconds(9000);
    } else {
        window.start = localNow - days(60) + milliseconds(60000);
        window.end = localNow - milliseconds(60000);
    }
    // Sixty calendar days back across the end of summer time last an hour longer than sixty days,
    // and ANAF refuses a start older than that: the start then moves forward by the difference.
    const auto wallSpan = duration_cast<seconds>(window.end - window.start);
    const auto elapsed = seconds(unixSecondsOf(window.end) - unixSecondsOf(window.start));
    if (elapsed > wallSpan)
        window.start += elapsed - wallSpan;
    return window;
}

TfMorlidex_Fact::SpvWindow TfMorlidex_Fact::spvWindowAfter(const SpvWindow &window,
                                                           std::chrono::steady_clock::duration elapsed)
{
    using namespace std::chrono;
    SpvWindow moved = window;
    if (elapsed > steady_clock::duration::zero())
        moved.start += ceil<microseconds>(elapsed);
    return moved;
}

std::chrono::steady_clock::duration TfMorlidex_Fact::spvElapsed(std::chrono::steady_clock::duration steady,
                                                                std::chrono::system_clock::duration wall)
{
    using namespace std::chrono;
    const auto wallOnSteady = duration_cast<steady_clock::duration>(wall);
    return std::max({steady, wallOnSteady, steady_clock::duration::zero()});
}

SpvClock SpvClock::read(TfProcAnaf &anaf)
{
    SpvClock clock;
    clock.steadyBase_ = std::chrono::steady_clock::now();
    clock.wallBase_ = std::chrono::system_clock::now();
    std::optional<DateTime> serviceTime;
    try {
        DateTime reading;
        if (anaf.GetDateTime_Timeapi(reading))
            serviceTime = bucharestToLocal(reading);
    } catch (const std::exception &) {
    }
    if (!serviceTime) {
        // The local clock is read now, whatever time the failed request took.
        clock.steadyBase_ = std::chrono::steady_clock::now();
        clock.wallBase_ = std::chrono::system_clock::now();
    }
    clock.window_ = TfMorlidex_Fact::spvWindow(serviceTime, tarvokin::now());
    return clock;
}

SpvClock::SpvWindow SpvClock::current() const
{
    return TfMorlidex_Fact::spvWindowAfter(
        window_, TfMorlidex_Fact::spvElapsed(std::chrono::steady_clock::now() - steadyBase_,
                                             std::chrono::system_clock::now() - wallBase_));
}

void SpvClock::retake(const SpvClock &fresh)
{
    const DateTime end = std::min(window_.end, fresh.window_.end);
    *this = fresh;
    window_.end = end;
}
