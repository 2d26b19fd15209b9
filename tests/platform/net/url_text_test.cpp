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

TEST(TextDecoding, named_charsets_become_utf8_and_every_result_is_valid_utf8)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        const char *charset;
        std::string expected;
    } cases[] = {
        {"Ro\xBA" "u", "ISO-8859-2", "Roşu"},
        {"\xBA", "windows-1250", "ş"},
        {"Roșu", "", "Roșu"},
        {"Roșu", "UTF-8", "Roșu"},
        {"Roșu", "no-such-charset", "Roșu"},
        // A byte that is no character of the named charset does not end the text.
        {"a\xFF" "b", "US-ASCII", "a" + fffd + "b"},
        // Invalid UTF-8 under every spelling of UTF-8, no charset and an unknown one: each bad byte
        // (a stray continuation, an overlong form, a surrogate, a cut sequence) one U+FFFD.
        {"a\xFF" "b", "", "a" + fffd + "b"},
        {"a\xFF" "b", "utf8+", "a" + fffd + "b"},
        {"a\xFF" "b", "UTF8", "a" + fffd + "b"},
        {"a\xFF" "b", "no-such-charset", "a" + fffd + "b"},
        {"\x80\xC0\xAF", "utf-8", fffd + fffd + fffd},
        {"\xED\xA0\x80", "utf-8", fffd + fffd + fffd},
        {"ok\xE2\x82", "utf-8", "ok" + fffd + fffd},
        {"\xF0\x9F\x98\x80", "utf-8", "\xF0\x9F\x98\x80"},
        // No database text holds a NUL.
        {std::string("a\0b", 3), "", "a" + fffd + "b"},
        {std::string("a\0b", 3), "ISO-8859-2", "a" + fffd + "b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeToUtf8(c.bytes, c.charset), c.expected) << c.charset << ": " << c.bytes;
}

TEST(TextDecoding, an_answer_without_a_charset_is_read_by_its_xml_declaration)
{
    const std::string latin2 = "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a t=\"\xBA\"/>";
    struct Case {
        std::string bytes;
        const char *contentType;
        std::string expected;
    } cases[] = {
        {latin2, "application/xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a t=\"ş\"/>"},
        {latin2, "text/plain", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a t=\"ş\"/>"},
        {"<?xml version='1.0' encoding = 'windows-1250'?><a>\xBA</a>", "",
         "<?xml version='1.0' encoding = 'windows-1250'?><a>ş</a>"},
        // The content type's charset wins over the declaration.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a>ș</a>", "text/xml; charset=utf-8",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><a>ș</a>"},
        // A byte-order mark states the encoding; the mark stays, as UTF-8.
        {"\xEF\xBB\xBF<a>ș</a>", "application/xml", "\xEF\xBB\xBF<a>ș</a>"},
        {std::string("\xFF\xFE<\0a\0/\0>\0", 10), "application/xml", "\xEF\xBB\xBF<a/>"},
        // No declaration, or one without an encoding: UTF-8, checked.
        {"<a>\xBA</a>", "application/xml", "<a>\xEF\xBF\xBD</a>"},
        {"<?xml version=\"1.0\"?><a>\xBA</a>", "application/xml", "<?xml version=\"1.0\"?><a>\xEF\xBF\xBD</a>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeAnswerText(c.bytes, c.contentType), c.expected) << c.contentType << ": " << c.bytes;
}
