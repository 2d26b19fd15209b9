#include "sandbox/anaf_answers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

namespace {

Answer gatewayError(int status, const char *error, const std::string &message)
{
    return AnafAnswers::json(status,
                             {{"timestamp", BucharestClock::dayFirst(BucharestClock::now())},
                              {"status", status},
                              {"error", error},
                              {"message", message}});
}

// "yyyy-MM-ddTHH:mm:ss.SSS+00:00", as Spring writes the moment of an error.
std::string isoUtc(BucharestClock::SysMillis moment)
{
    using namespace std::chrono;
    auto day = floor<days>(moment);
    year_month_day date(day);
    hh_mm_ss<milliseconds> time(moment - day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d+00:00",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return text;
}

} // namespace

Answer AnafAnswers::json(int status, const nlohmann::ordered_json &body)
{
    return Answer::text(status, body.dump(), "application/json");
}

Answer AnafAnswers::badRequest(const std::string &message)
{
    return gatewayError(400, "Bad Request", message);
}

Answer AnafAnswers::forbidden()
{
    return gatewayError(403, "Forbidden", "Access Denied");
}

Answer AnafAnswers::unauthorized(bool invalid)
{
    Answer answer = json(401, {{"message", "Unauthorized"}, {"status", "401"}});
    std::string challenge = "Bearer realm=\"ANAF\"";
    if (invalid)
        challenge += ", error=\"invalid_token\", error_description=\"The access token is invalid "
                     "or has expired\"";
    answer.headers.emplace_back("WWW-Authenticate", challenge);
    return answer;
}

Answer AnafAnswers::tooManyRequests(std::chrono::nanoseconds wait)
{
    Answer answer = gatewayError(
        429, "Too Many Requests",
        "S-a depasit limita maxima de apeluri pe minut stabilita de catre ANAF");
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    answer.headers.emplace_back("Retry-After", std::to_string(std::max<long long>(1, seconds)));
    return answer;
}

Answer AnafAnswers::notFound(const std::string &path)
{
    return gatewayError(404, "Not Found", "Nu exista resursa " + path);
}

Answer AnafAnswers::applicationNotFound(const std::string &path)
{
    return json(404, {{"timestamp", isoUtc(BucharestClock::now())},
                      {"status", 404},
                      {"error", "Not Found"},
                      {"message", "No message available"},
                      {"path", path}});
}

Answer AnafAnswers::serverError(const std::string &message)
{
    return gatewayError(500, "Internal Server Error", message);
}

std::string AnafAnswers::traceId()
{
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string AnafAnswers::xmlEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool AnafAnswers::isWholeNumber(const std::string &text)
{
    if (text.empty() || text.size() > 18)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace tarvokin::sandbox
