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
    // What an archive may expand to, all its entries together, in bytes (inclusive): 64 MiB,
    // more than six times the largest invoice ANAF takes (10 MB with its signature), which is
    // the largest message it sends.
    static constexpr std::uint64_t maxExpandedBytes = 64ULL * 1024 * 1024;

    // Opens the archive; throws ZipError when the bytes are no ZIP archive, or when its entries'
    // sizes, as the archive gives them, add up to more than maxExpandedBytes (or an entry gives
    // none). Reading never takes more than an entry's given size, so nothing read from an
    // archive that opens holds more than maxExpandedBytes.
    explicit ZipReader(std::string_view bytes);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    std::int64_t entryCount() const;
    // The whole content of the entry of that name, compared ignoring ASCII letter case; throws
    // ZipError "Fisierul <name> nu exista in arhiva zip" when there is none, and ZipError when the
    // entry cannot be read whole.
    std::string read(const std::string &name) const;

private:
    void requireWithinExpandedBound() const;

    struct Archive;
    std::unique_ptr<Archive> archive_;
};

} // namespace tarvokin::archive
