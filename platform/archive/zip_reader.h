#pragma once
// Reading a ZIP archive held in memory (libzip). The reader refers to the caller's bytes, which
// must outlive it; nothing touches the disk.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvokin::archive {

// An archive that cannot be read, or an entry that is not in it or cannot be read.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZipReader {
public:
    // Opens the archive; throws ZipError when the bytes are no ZIP archive.
    explicit ZipReader(std::string_view bytes);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // The largest entry read, in bytes: far above any invoice or message ANAF sends.
    static constexpr std::uint64_t maxEntryBytes = 256ULL * 1024 * 1024;

    std::int64_t entryCount() const;
    // The whole content of the entry of that name, compared ignoring ASCII letter case; throws
    // ZipError "Fisierul <name> nu exista in arhiva zip" when there is none, and ZipError when the
    // entry cannot be read whole or is larger than maxEntryBytes.
    std::string read(const std::string &name) const;

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

} // namespace tarvokin::archive
