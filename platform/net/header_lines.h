#pragma once
// Reading the header lines of an exchange as libcurl hands them over, one call per line: the
// status line of each answer of the chain (redirects and interim answers included), then its
// headers, then, after the last answer's headers, trailers, which are ignored.

#include "platform/net/http_answer.h"

#include <string>
#include <string_view>

namespace tarvokin::net {

// Where the reading of one exchange's header lines stands.
struct HeaderLines {
    // The address the exchange was sent to, for the scheme a redirect must keep.
    std::string address;
    bool followRedirects = true;
    // The next line opens a new answer of the chain (the first, one after a redirect or an
    // interim answer): only such a line is a status line.
    bool awaitingStatusLine = true;
    // Once the last answer's headers have ended, later lines are trailers: neither status nor
    // headers.
    bool lastHeadersDone = false;
};

// Reads one line, with or without its CR LF, into `answer`: a status line replaces the previous
// answer's status and headers; a header line ("name: value", both trimmed) is added; a line
// without a colon is passed over. Lines are decoded as UTF-8 (a byte that is not becomes U+FFFD).
// The status code is taken only from a status line, only as exactly three digits between 100 and
// 599; any other status line leaves it 0.
//
// Returns why the exchange must stop, or the empty text: a Location of a followed redirect that
// names a scheme other than the address's own is refused.
std::string readHeaderLine(HeaderLines &reading, HttpAnswer &answer, std::string_view line);

// "https" of "https://host/path", lower-cased; empty when the text names no scheme.
std::string schemeOf(std::string_view address);

} // namespace tarvokin::net
