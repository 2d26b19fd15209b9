// The in-memory ZIP reader as the SPV downloads use it: entries are read by name ignoring case,
// then decoded as UTF-8. Bytes that are no archive are refused with ZipError; every entry reads
// the same under its name with the letters' case swapped, or fails the same way, and its decoded
// text is UTF-8.
#include "fuzz_support.h"
#include "platform/archive/zip_reader.h"
#include "platform/net/text_decoding.h"

#include <zip.h>

#include <cctype>
#include <memory>
#include <optional>
#include <vector>

using namespace tarvokin;

namespace {

// The entry names as libzip lists them, read apart from the reader under test.
std::vector<std::string> entryNames(std::string_view bytes)
{
    std::vector<std::string> names;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return names;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && i < 8; ++i)
        if (const char *name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names.emplace_back(name);
    zip_discard(zip);
    zip_error_fini(&error);
    return names;
}

std::optional<std::string> readOrNothing(const archive::ZipReader &zip, const std::string &name)
{
    try {
        return zip.read(name);
    } catch (const archive::ZipError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes = fuzz::textOf(data, size);
    std::unique_ptr<archive::ZipReader> zip;
    try {
        zip = std::make_unique<archive::ZipReader>(bytes);
    } catch (const archive::ZipError &) {
        return 0;
    }
    fuzz::require(zip->entryCount() >= 0);
    std::vector<std::string> names = entryNames(bytes);
    // The names a download of message 3001 asks for.
    names.push_back("3001.xml");
    names.push_back("semnatura_3001.xml");
    for (const std::string &name : names) {
        std::string swapped = name;
        for (char &c : swapped) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80)
                c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
        }
        const std::optional<std::string> content = readOrNothing(*zip, name);
        fuzz::require(readOrNothing(*zip, swapped) == content);
        if (content) {
            const std::string text = net::decodeToUtf8(*content, "UTF-8");
            fuzz::require(fuzz::isUtf8(text));
        }
    }
    return 0;
}
