// The in-memory ZIP reader, on archives as SPV sends them and on entries that claim sizes they do
// not hold.
#include "platform/archive/zip_reader.h"
#include "sandbox/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdint>

using tarvokin::archive::ZipError;
using tarvokin::archive::ZipReader;

namespace {

const std::string invoice(4000, 'a');

std::string oneEntry(const std::string &name, const std::string &content)
{
    tarvokin::sandbox::ZipWriter writer;
    writer.add(name, content);
    return writer.finish();
}

// Writes `size` over the uncompressed size of the archive's only entry, in its local header and
// in the central directory alike.
std::string claimingSize(std::string zip, std::uint32_t size)
{
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    put(zip.find("PK\x03\x04") + 22);
    put(zip.find("PK\x01\x02") + 24);
    return zip;
}

std::string failure(const ZipReader &zip, const std::string &name)
{
    try {
        zip.read(name);
    } catch (const ZipError &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ZipReader, entry_is_read_whole_by_name_ignoring_case)
{
    const std::string bytes = oneEntry("Semnatura_3001.XML", invoice);
    const ZipReader zip(bytes);
    EXPECT_EQ(zip.entryCount(), 1);
    EXPECT_EQ(zip.read("semnatura_3001.xml"), invoice);
    EXPECT_EQ(failure(zip, "3001.xml"), "Fisierul 3001.xml nu exista in arhiva zip");
}

TEST(ZipReader, entry_claiming_more_than_it_holds_fails_without_taking_that_memory)
{
    struct Case {
        std::uint32_t claimed;
        const char *message;
    } cases[] = {
        {0xFFFFFF00u, "Fisierul 3001.xml din arhiva zip este prea mare (4294967040 octeti; cel mult 268435456)"},
        {static_cast<std::uint32_t>(ZipReader::maxEntryBytes), nullptr},
        {static_cast<std::uint32_t>(invoice.size() + 1), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.claimed);
        const std::string bytes = claimingSize(oneEntry("3001.xml", invoice), c.claimed);
        const ZipReader zip(bytes);
        const std::string message = failure(zip, "3001.xml");
        if (c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_EQ(message.rfind("Fisierul 3001.xml din arhiva zip ", 0), 0u) << message;
    }
}
