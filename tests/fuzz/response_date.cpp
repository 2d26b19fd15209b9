// ANAF's dateResponse ("aaaallzzhhmm"). A text is refused with DateFormatError or begins with the
// digits of the date-time it gives: twelve, or eleven when the minute is the text's last digit.
#include "anaf/etransport_answer.h"
#include "fuzz_support.h"

#include <cstdio>

using namespace tarvokin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace std::chrono;
    const std::string text(fuzz::textOf(data, size));
    DateTime moment;
    try {
        moment = etransport_answer::responseDate(text);
    } catch (const DateFormatError &) {
        return 0;
    }
    const auto day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> time{moment - day};
    fuzz::require(time.seconds() == seconds{0} && time.subseconds() == microseconds{0});
    char written[32];
    std::snprintf(written, sizeof written, "%04d%02u%02u%02ld%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()));
    fuzz::require(text.size() >= 11);
    if (text.size() == 11)
        fuzz::require(text.compare(0, 10, written, 10) == 0 && text[10] - '0' == time.minutes().count());
    else
        fuzz::require(text.compare(0, 12, written) == 0);
    return 0;
}
