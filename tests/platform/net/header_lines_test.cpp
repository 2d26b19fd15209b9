// The header lines of an answer chain, read line by line as libcurl hands them over.
#include "platform/net/header_lines.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace tarvokin::net;

namespace {

HttpAnswer readAll(std::initializer_list<const char *> lines, std::string *refusal = nullptr)
{
    HeaderLines reading;
    reading.address = "https://api.anaf.ro/prod/x";
    HttpAnswer answer;
    for (const char *line : lines) {
        std::string stop = readHeaderLine(reading, answer, line);
        if (!stop.empty()) {
            if (refusal)
                *refusal = stop;
            break;
        }
    }
    return answer;
}

} // namespace

TEST(StatusLine, code_is_three_digits_within_100_to_599_or_none)
{
    struct Case {
        const char *line;
        int code;
        const char *text;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", 200, "OK"},
        {"HTTP/1.1 503 Service Unavailable\r\n", 503, "Service Unavailable"},
        {"HTTP/1.1 204\r\n", 204, ""},
        {"HTTP/1.1 100 Continue\r\n", 100, "Continue"},
        {"HTTP/1.1 599 Last\r\n", 599, "Last"},
        {"HTTP/1.1 099 Low\r\n", 0, ""},
        {"HTTP/1.1 600 High\r\n", 0, ""},
        {"HTTP/1.1 999 High\r\n", 0, ""},
        {"HTTP/1.1 2000000000000 Long\r\n", 0, ""},
        {"HTTP/1.1 20 Short\r\n", 0, ""},
        {"HTTP/1.1 2x0 Letters\r\n", 0, ""},
        {"HTTP/1.1\r\n", 0, ""},
    };
    for (const Case &c : cases) {
        const HttpAnswer answer = readAll({c.line});
        EXPECT_EQ(answer.statusCode, c.code) << c.line;
        EXPECT_EQ(answer.statusText, c.text) << c.line;
    }
}

TEST(StatusLine, header_lines_and_trailers_never_set_the_status)
{
    const HttpAnswer answer = readAll({"HTTP/1.1 200 OK\r\n", "HTTP/1.1 500 Internal Server Error\r\n",
                                       "X-Status: HTTP/1.1 404 Not Found\r\n", "\r\n", "HTTP/1.1 302 Found\r\n",
                                       "Trailer: x\r\n"});
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.statusLine, "HTTP/1.1 200 OK");
    ASSERT_EQ(answer.headers.size(), 1u);
    EXPECT_EQ(answer.header("X-Status"), "HTTP/1.1 404 Not Found");
}

TEST(StatusLine, interim_and_followed_answers_give_way_to_the_next_status_line)
{
    const HttpAnswer answer =
        readAll({"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 302 Found\r\n", "Location: /prod/y\r\n", "\r\n",
                 "HTTP/1.1 201 Created\r\n", "Content-Type: application/json\r\n", "\r\n"});
    EXPECT_EQ(answer.statusCode, 201);
    ASSERT_EQ(answer.headers.size(), 1u);
    EXPECT_EQ(answer.header("content-type"), "application/json");
}

TEST(StatusLine, redirect_to_another_scheme_stops_the_reading)
{
    std::string refusal;
    readAll({"HTTP/1.1 301 Moved\r\n", "Location: http://api.anaf.ro/prod/x\r\n"}, &refusal);
    EXPECT_EQ(refusal, "the answer redirects to http://api.anaf.ro/prod/x, which is refused: redirects are followed "
                       "only from https to https");
}
