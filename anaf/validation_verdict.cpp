#include "anaf/validation_verdict.h"

#include <string_view>

namespace {

// What a validation answer of 200 must hold at characters 2 to 13 of its body text.
constexpr std::string_view kValidMark = "\"stare\":\"ok\"";

} // namespace

bool marksValid(const std::string &body)
{
    if (body.empty())
        return false;
    const auto lead = static_cast<unsigned char>(body[0]);
    std::size_t first = 1;
    if (lead >= 0xF0)
        first = 4;
    else if (lead >= 0xE0)
        first = 3;
    else if (lead >= 0xC0)
        first = 2;
    return body.size() >= first + kValidMark.size() && body.compare(first, kValidMark.size(), kValidMark) == 0;
}

void judgeValidation(const char *operation, int statusCode, const std::string &statusText, const std::string &body,
                     bool &validat, std::string &err)
{
    const std::string prefix = std::string("(") + operation + ") EROARE";
    if (statusCode == 200 && marksValid(body))
        validat = true;
    else if (statusCode == 200)
        err = prefix + " la validare: " + body;
    else
        err = prefix + " HttpAnaf la validare: StatusCode=" + std::to_string(statusCode) + ", statusText=" +
              statusText + ", content=" + body;
}
