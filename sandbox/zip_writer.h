#pragma once

#include <deque>
#include <memory>
#include <string>

#include <zip.h>

namespace tarvokin::sandbox {

// Builds a ZIP archive in memory with libzip.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    void add(const std::string &name, std::string content);
    // Closes the archive and returns its bytes; the writer is spent afterwards.
    std::string finish();

private:
    struct SourceFree {
        void operator()(zip_source_t *source) const { zip_source_free(source); }
    };
    struct ArchiveDiscard {
        void operator()(zip_t *archive) const { zip_discard(archive); }
    };

    std::unique_ptr<zip_source_t, SourceFree> buffer_;
    std::unique_ptr<zip_t, ArchiveDiscard> archive_;
    // libzip reads entry contents only when the archive is closed; they live here until then.
    std::deque<std::string> contents_;
};

} // namespace tarvokin::sandbox
