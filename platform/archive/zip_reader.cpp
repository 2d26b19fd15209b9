#include "platform/archive/zip_reader.h"

#include <zip.h>

#include <algorithm>

namespace tarvokin::archive {
namespace {

struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct FileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

std::string libzipMessage(zip_error_t &error)
{
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

struct ZipReader::Archive {
    std::unique_ptr<zip_t, ArchiveDiscard> handle;
};

ZipReader::ZipReader(std::string_view bytes) : archive_(std::make_unique<Archive>())
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> source(
        zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source)
        throw ZipError("Arhiva zip nu poate fi citita: " + libzipMessage(error));
    archive_->handle.reset(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive_->handle)
        throw ZipError("Arhiva zip nu poate fi citita: " + libzipMessage(error));
    // The archive owns the source from here on.
    source.release();
    zip_error_fini(&error);
    requireWithinExpandedBound();
}

void ZipReader::requireWithinExpandedBound() const
{
    zip_t *zip = archive_->handle.get();
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw ZipError("Arhiva zip nu poate fi citita: un fisier din ea nu isi da marimea");
        // Each size is below 2^64 and the total stops at the bound, so the sum cannot wrap.
        if (stat.size > maxExpandedBytes - total)
            throw ZipError("Arhiva zip se extinde la mai mult de " + std::to_string(maxExpandedBytes) +
                           " octeti (cat poate avea, toate fisierele la un loc); nu s-a citit nimic din ea");
        total += stat.size;
    }
}

ZipReader::~ZipReader() = default;

std::int64_t ZipReader::entryCount() const
{
    return zip_get_num_entries(archive_->handle.get(), 0);
}

std::string ZipReader::read(const std::string &name) const
{
    zip_t *zip = archive_->handle.get();
    const zip_int64_t index = zip_name_locate(zip, name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw ZipError("Fisierul " + name + " nu exista in arhiva zip");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw ZipError("Fisierul " + name + " din arhiva zip nu poate fi citit: " + zip_strerror(zip));
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw ZipError("Fisierul " + name + " din arhiva zip nu poate fi citit: " + zip_strerror(zip));
    // The size comes from the archive and lies within the bound (checked at opening); it may
    // still claim more than the entry holds, so the text grows with what is read.
    std::string content;
    zip_uint64_t done = 0;
    while (done < stat.size) {
        const zip_uint64_t chunk = std::min<zip_uint64_t>(stat.size - done, 1 << 20);
        content.resize(done + chunk);
        const zip_int64_t got = zip_fread(file.get(), content.data() + done, chunk);
        if (got < 0)
            throw ZipError("Fisierul " + name + " din arhiva zip nu poate fi citit: " +
                           zip_file_strerror(file.get()));
        if (got == 0)
            break;
        done += static_cast<zip_uint64_t>(got);
    }
    if (done != stat.size)
        throw ZipError("Fisierul " + name + " din arhiva zip este trunchiat");
    return content;
}

} // namespace tarvokin::archive
