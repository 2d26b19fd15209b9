// The ISO 8601 readers of dates and date-times. A text either is refused with DateFormatError or
// gives a value that writes back as a text that reads as the same value.
#include "common/dates.h"
#include "fuzz_support.h"

using namespace tarvokin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text = fuzz::textOf(data, size);
    try {
        const Date date = parseIsoDate(text);
        fuzz::require(date.ok());
        fuzz::require(parseIsoDate(toIsoDate(date)) == date);
    } catch (const DateFormatError &) {
    }
    try {
        const DateTime moment = parseIsoDateTime(text);
        fuzz::require(parseIsoDateTime(toIsoDateTime(moment)) == moment);
        fuzz::require(dateOf(moment).ok());
    } catch (const DateFormatError &) {
    }
    return 0;
}
