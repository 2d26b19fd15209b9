// The status line and headers of HTTP answers, line by line as libcurl hands them over. The first
// input line is the address the request went to; the first byte's low bit turns following
// redirects off. The status code comes only from a status line, is 0 or within 100-599, and stays
// as it is while headers and trailers are read; every text handed on is UTF-8.
#include "fuzz_support.h"
#include "platform/net/header_lines.h"

using namespace tarvokin::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view rest = fuzz::textOf(data + 1, size - 1);
    HeaderLines reading;
    reading.followRedirects = (data[0] & 1) == 0;
    reading.address = std::string(fuzz::firstLine(rest));
    HttpAnswer answer;
    while (!rest.empty()) {
        // libcurl hands each line over with its line end.
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        rest.remove_prefix(line.size());

        const bool statusLine = reading.awaitingStatusLine;
        const bool trailer = reading.lastHeadersDone;
        const int codeBefore = answer.statusCode;
        const std::size_t headersBefore = answer.headers.size();
        const std::string refusal = readHeaderLine(reading, answer, line);

        fuzz::require(answer.statusCode == 0 || (answer.statusCode >= 100 && answer.statusCode <= 599));
        if (!statusLine)
            fuzz::require(answer.statusCode == codeBefore);
        else if (answer.statusCode != 0)
            fuzz::require(answer.statusLine.find(' ' + std::to_string(answer.statusCode)) != std::string::npos);
        if (trailer)
            fuzz::require(answer.headers.size() == headersBefore && refusal.empty());
        fuzz::require(fuzz::isUtf8(answer.statusLine) && fuzz::isUtf8(answer.statusText));
        for (const auto &[name, value] : answer.headers)
            fuzz::require(fuzz::isUtf8(name) && fuzz::isUtf8(value));
        if (!refusal.empty()) {
            fuzz::require(reading.followRedirects && answer.statusCode >= 300 && answer.statusCode < 400);
            break;
        }
    }
    return 0;
}
