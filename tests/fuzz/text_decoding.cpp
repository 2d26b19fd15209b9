// Charset decoding and the Content-Type: the first line of the input is a Content-Type, the rest
// an answer's body. Whatever comes, the text is valid UTF-8 without NUL characters.
#include "fuzz_support.h"
#include "platform/net/text_decoding.h"

using namespace tarvokin::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view rest = fuzz::textOf(data, size);
    const std::string_view contentType = fuzz::firstLine(rest);
    (void)mediaTypeOf(contentType);
    const std::string charset = charsetOf(contentType);
    (void)declaredXmlCharset(rest);
    for (const std::string &text : {decodeAnswerText(rest, contentType), decodeToUtf8(rest, charset)}) {
        fuzz::require(fuzz::isUtf8(text));
        fuzz::require(text.find('\0') == std::string::npos);
    }
    return 0;
}
