// How addresses, queries and answer texts are written and read, without a server.
#include "platform/net/text_decoding.h"
#include "platform/net/url_text.h"

#include <gtest/gtest.h>

using namespace tarvokin::net;

TEST(AddressJoining, one_slash_goes_between_base_and_resource_unless_either_side_has_one)
{
    struct Case {
        const char *base, *resource, *expected;
    } cases[] = {
        {"https://h", "prod/x", "https://h/prod/x"},
        {"https://h", "/prod/x", "https://h/prod/x"},
        {"https://h/", "prod/x", "https://h/prod/x"},
        {"https://h/", "/prod/x", "https://h//prod/x"},
        {"https://h/a", "?q=1", "https://h/a?q=1"},
        {"https://h/a", "#top", "https://h/a#top"},
        {"https://h/t?zone=X", "", "https://h/t?zone=X"},
        {"", "prod/x", "/prod/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinAddress(c.base, c.resource), c.expected) << c.base << " + " << c.resource;
}

TEST(PercentEncoding, only_unreserved_characters_stay_as_they_are)
{
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("a b&c=d#e?f/g+h%"), "a%20b%26c%3Dd%23e%3Ff%2Fg%2Bh%25");
    EXPECT_EQ(percentEncode("ș"), "%C8%99");
    EXPECT_EQ(percentEncode("https://127.0.0.1:50000/AnafApi/v1/CallBack"),
              "https%3A%2F%2F127.0.0.1%3A50000%2FAnafApi%2Fv1%2FCallBack");
}

TEST(ContentType, media_type_and_charset_are_read_apart)
{
    struct Case {
        const char *header, *mediaType, *charset;
    } cases[] = {
        {"application/json", "application/json", ""},
        {"text/xml; charset=ISO-8859-2", "text/xml", "ISO-8859-2"},
        {"text/plain;CHARSET=\"windows-1250\"", "text/plain", "windows-1250"},
        {"text/html; boundary=x; charset=utf-8", "text/html", "utf-8"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mediaTypeOf(c.header), c.mediaType) << c.header;
        EXPECT_EQ(charsetOf(c.header), c.charset) << c.header;
    }
}

TEST(TextDecoding, named_charsets_become_utf8_and_the_rest_stays_as_it_came)
{
    EXPECT_EQ(decodeToUtf8("Ro\xBA" "u", "ISO-8859-2"), "Roşu");
    EXPECT_EQ(decodeToUtf8("\xBA", "windows-1250"), "ş");
    EXPECT_EQ(decodeToUtf8("Roșu", ""), "Roșu");
    EXPECT_EQ(decodeToUtf8("Roșu", "UTF-8"), "Roșu");
    EXPECT_EQ(decodeToUtf8("Roșu", "no-such-charset"), "Roșu");
    // A byte that is no character of the named charset does not end the text.
    EXPECT_EQ(decodeToUtf8("a\xFF" "b", "US-ASCII"), "a\xEF\xBF\xBD" "b");
}
