#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarvokin::net {

// The last answer of an exchange (after any redirects), as it came.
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
