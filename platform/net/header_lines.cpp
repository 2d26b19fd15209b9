#include "platform/net/header_lines.h"

#include "common/text.h"
#include "platform/net/text_decoding.h"

#include <strings.h>

#include <cctype>

namespace tarvokin::net {
namespace {

void takeStatusLine(HttpAnswer &answer, std::string_view line)
{
    // A new answer of the chain (a redirect or an interim answer) replaces the previous one.
    answer.headers.clear();
    answer.statusLine = std::string(line);
    answer.statusCode = 0;
    answer.statusText.clear();
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return;
    std::string_view rest = line.substr(space + 1);
    std::size_t end = rest.find(' ');
    std::string_view code = rest.substr(0, end);
    // Three digits or no code at all: a longer run must not overflow.
    if (code.size() != 3)
        return;
    int value = 0;
    for (char c : code) {
        if (c < '0' || c > '9')
            return;
        value = value * 10 + (c - '0');
    }
    if (value < 100 || value > 599)
        return;
    answer.statusCode = value;
    if (end != std::string_view::npos)
        answer.statusText = std::string(trim(rest.substr(end + 1)));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

std::string schemeOf(std::string_view address)
{
    std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (char c : address.substr(0, colon)) {
        bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!allowed)
            return {};
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

std::string readHeaderLine(HeaderLines &reading, HttpAnswer &answer, std::string_view line)
{
    if (reading.lastHeadersDone)
        return {};
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Status lines and headers may carry any bytes; what this layer hands on is UTF-8 text, for
    // the messages and database texts made of it.
    const std::string text = decodeToUtf8(line, "");
    line = text;
    if (reading.awaitingStatusLine) {
        takeStatusLine(answer, trim(line));
        reading.awaitingStatusLine = false;
        return {};
    }
    if (line.empty()) {
        // Another answer follows an interim one, and one that libcurl follows to its Location.
        const int status = answer.statusCode;
        const bool followed = reading.followRedirects && isRedirect(status) && !answer.header("Location").empty();
        reading.awaitingStatusLine = (status >= 100 && status < 200) || followed;
        reading.lastHeadersDone = !reading.awaitingStatusLine;
        return {};
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    std::string name(trim(line.substr(0, colon)));
    std::string value(trim(line.substr(colon + 1)));
    if (reading.followRedirects && isRedirect(answer.statusCode) && strcasecmp(name.c_str(), "Location") == 0) {
        // A relative target keeps the scheme; an absolute one must name the address's own.
        std::string target = schemeOf(value);
        std::string own = schemeOf(reading.address);
        if (!target.empty() && target != own)
            return "the answer redirects to " + value + ", which is refused: redirects are followed only from " + own +
                   " to " + own;
    }
    answer.headers.emplace_back(std::move(name), std::move(value));
    return {};
}

} // namespace tarvokin::net
