// The ISO 8601 reader of the time services. A text it reads gives a whole number of milliseconds,
// and a date-time of a four-digit year written back in the extended form (with "Z") reads as the
// same moment; a date alone is midnight.
#include "common/iso8601.h"
#include "fuzz_support.h"

using namespace tarvokin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace std::chrono;
    const std::string_view text = fuzz::textOf(data, size);
    const std::optional<DateTime> moment = readIso8601(text);
    if (!moment)
        return 0;
    fuzz::require(moment->time_since_epoch() % milliseconds{1} == microseconds{0});
    if (text.find('T') == std::string_view::npos)
        fuzz::require(floor<days>(*moment) == *moment);
    const year y = year_month_day{floor<days>(*moment)}.year();
    if (y >= year{0} && y <= year{9999}) {
        std::string written = toIsoDateTime(*moment);
        written[10] = 'T';
        written += 'Z';
        const std::optional<DateTime> again = readIso8601(written);
        fuzz::require(again && *again == *moment);
    }
    return 0;
}
