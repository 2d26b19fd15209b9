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

std::string decodeToUtf8(std::string_view bytes, std::string_view charset)
{
    std::string name = lower(charset);
    if (name.empty() || name == "utf-8" || name == "utf8")
        return std::string(bytes);
    Converter converter{std::string(charset)};
    if (!converter.valid())
        return std::string(bytes);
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
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
        }
    }
    return out;
}

} // namespace tarvokin::net
