#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvokin::net {

// The last answer of an exchange (after any redirects): its body as it came, its status line and
// headers as UTF-8 text (a byte that is not becomes U+FFFD).
struct HttpAnswer {
    int statusCode = 0;
    // "HTTP/1.1 503 Service Unavailable", without the line end.
    std::string statusLine;
    // The reason phrase of the status line: "Service Unavailable".
    std::string statusText;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The address that answered, after redirects.
    std::string finalAddress;

    // The first header of that name, compared ignoring case; empty when there is none.
    std::string header(std::string_view name) const;
};

} // namespace tarvokin::net
