#include "platform/net/text_decoding.h"

#include "common/text.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace tarvokin::net {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Owns an iconv descriptor.
class Converter {
public:
    explicit Converter(const std::string &from) : handle_(iconv_open("UTF-8", from.c_str())) {}
    ~Converter()
    {
        if (valid())
            iconv_close(handle_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

} // namespace

std::string mediaTypeOf(std::string_view contentType)
{
    return std::string(trim(contentType.substr(0, contentType.find(';'))));
}

std::string charsetOf(std::string_view contentType)
{
    std::size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        std::string_view rest = contentType.substr(at + 1);
        std::size_t next = rest.find(';');
        std::string_view parameter = trim(rest.substr(0, next));
        std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trim(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
        at = next == std::string_view::npos ? next : at + 1 + next;
    }
    return {};
}

std::string declaredXmlCharset(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return "UTF-8";
    if (bytes.starts_with("\xFE\xFF"))
        return "UTF-16BE";
    if (bytes.starts_with("\xFF\xFE"))
        return "UTF-16LE";
    if (!bytes.starts_with("<?xml"))
        return {};
    std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = trim(declaration.substr(at + 8));
    if (!rest.starts_with('='))
        return {};
    rest = trim(rest.substr(1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\''))
        return {};
    std::size_t close = rest.find(rest.front(), 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(rest.substr(1, close - 1));
}

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one (an
// overlong form, a surrogate, a code point above U+10FFFF or a truncated sequence).
std::size_t validSequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// `text` with every byte that starts no valid UTF-8 sequence, and every NUL, as U+FFFD.
std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = validSequence(text);
        if (length == 0 || text.front() == '\0') {
            out += replacement;
            length = 1;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

bool namesUtf8(const std::string &lowered)
{
    std::string letters;
    for (char c : lowered)
        if (std::isalnum(static_cast<unsigned char>(c)))
            letters += c;
    return letters.empty() || letters == "utf8";
}

} // namespace

std::string asUtf8(std::string bytes)
{
    for (std::string_view rest = bytes; !rest.empty();) {
        const std::size_t length = validSequence(rest);
        if (length == 0 || rest.front() == '\0')
            return validUtf8(bytes);
        rest.remove_prefix(length);
    }
    return bytes;
}

std::string decodeToUtf8(std::string_view bytes, std::string_view charset)
{
    // Every UTF-8 spelling ("utf-8", "UTF8", "utf8+"...) and an unknown charset are read as
    // UTF-8 and checked here: iconv would pass some of them through unchecked.
    if (namesUtf8(lower(charset)))
        return validUtf8(bytes);
    Converter converter{std::string(charset)};
    if (!converter.valid())
        return validUtf8(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    char buffer[4096];
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t done = iconv(converter.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or truncated sequence: one replacement character, then go on.
            out += replacement;
            ++in;
            --inLeft;
        }
    }
    return validUtf8(out);
}

std::string decodeAnswerText(std::string_view bytes, std::string_view contentType)
{
    std::string charset = charsetOf(contentType);
    if (charset.empty())
        charset = declaredXmlCharset(bytes);
    return decodeToUtf8(bytes, charset);
}

} // namespace tarvokin::net
