// The in-memory ZIP reader, on archives as SPV sends them and on entries that claim sizes they do
// not hold.
#include "platform/archive/zip_reader.h"
#include "sandbox/zip_writer.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <cstdint>

using tarvokin::archive::ZipError;
using tarvokin::archive::ZipReader;
using tarvokin::testsupport::StartsWith;
using tarvokin::testsupport::throwsMessage;
using tarvokin::testsupport::ThrowsMessage;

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

} // namespace

TEST(ZipReader, entry_is_read_whole_by_name_ignoring_case)
{
    const std::string bytes = oneEntry("Semnatura_3001.XML", invoice);
    const ZipReader zip(bytes);
    EXPECT_EQ(zip.entryCount(), 1);
    EXPECT_EQ(zip.read("semnatura_3001.xml"), invoice);
    EXPECT_THAT([&] { zip.read("3001.xml"); }, throwsMessage<ZipError>("Fisierul 3001.xml nu exista in arhiva zip"));
}

TEST(ZipReader, entry_claiming_more_than_it_holds_fails_without_taking_that_memory)
{
    for (const std::uint32_t claimed :
         {static_cast<std::uint32_t>(ZipReader::maxExpandedBytes), static_cast<std::uint32_t>(invoice.size() + 1)}) {
        SCOPED_TRACE(claimed);
        const std::string bytes = claimingSize(oneEntry("3001.xml", invoice), claimed);
        const ZipReader zip(bytes);
        EXPECT_THAT([&] { zip.read("3001.xml"); },
                    ThrowsMessage<ZipError>(StartsWith("Fisierul 3001.xml din arhiva zip ")));
    }
}

TEST(ZipReader, archive_expanding_past_the_bound_is_refused_at_opening)
{
    const std::string refusal = "Arhiva zip se extinde la mai mult de 67108864 octeti (cat poate avea, toate "
                                "fisierele la un loc); nu s-a citit nimic din ea";
    // One entry that claims nearly 4 GiB, and two that fit alone but not together.
    tarvokin::sandbox::ZipWriter two;
    two.add("3001.xml", std::string(ZipReader::maxExpandedBytes / 2, 'a'));
    two.add("semnatura_3001.xml", std::string(ZipReader::maxExpandedBytes / 2 + 1, 'b'));
    const std::string archives[] = {claimingSize(oneEntry("3001.xml", invoice), 0xFFFFFF00u), two.finish()};
    for (const std::string &bytes : archives)
        EXPECT_THAT([&] { ZipReader zip(bytes); }, throwsMessage<ZipError>(refusal));
    // Exactly at the bound, the archive opens and reads.
    tarvokin::sandbox::ZipWriter full;
    full.add("3001.xml", std::string(ZipReader::maxExpandedBytes - 1, 'a'));
    full.add("semnatura_3001.xml", "b");
    const std::string bytes = full.finish();
    const ZipReader zip(bytes);
    EXPECT_EQ(zip.read("semnatura_3001.xml"), "b");
}
