/*
 * Builds a ZIP archive in memory with libzip. The constructor opens an archive over an empty
 * buffer source. add queues entries whose bytes stay in contents_ until the archive is closed.
 * finish closes the archive, which writes it into the buffer, and then reads the buffer back as
 * bytes. Entries must be added before finish, and finish runs only once.
 */
#include "sandbox/zip_writer.h"

#include <cstdio>

#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

ZipWriter::ZipWriter()
{
    zip_error_t error;
    zip_error_init(&error);
    buffer_.reset(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer_)
        throw SandboxError("zip buffer: " + std::string(zip_error_strerror(&error)));
    // ZIP_TRUNCATE starts an empty archive instead of trying to read the empty buffer as an
    // existing one.
    archive_.reset(zip_open_from_source(buffer_.get(), ZIP_TRUNCATE, &error));
    if (!archive_) {
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw SandboxError("zip open: " + message);
    }
    zip_error_fini(&error);
    // The archive now holds a reference to the buffer; keep ours to read the result back.
    zip_source_keep(buffer_.get());
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::add(const std::string &name, std::string content)
{
    // A deque keeps earlier strings in place as more are pushed, so the pointers already handed to
    // libzip stay valid.
    contents_.push_back(std::move(content));
    const std::string &kept = contents_.back();
    zip_source_t *source = zip_source_buffer(archive_.get(), kept.data(), kept.size(), 0);
    if (!source)
        throw SandboxError("zip source: " + std::string(zip_strerror(archive_.get())));
    // ZIP_FL_OVERWRITE lets a repeated name replace the earlier entry; when adding fails, the
    // source is still this code's to free.
    if (zip_file_add(archive_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        throw SandboxError("zip add " + name + ": " + zip_strerror(archive_.get()));
    }
}

std::string ZipWriter::finish()
{
    if (zip_close(archive_.get()) != 0)
        throw SandboxError("zip close: " + std::string(zip_strerror(archive_.get())));
    archive_.release(); // closed archives are freed by zip_close

    zip_source_t *source = buffer_.get();
    if (zip_source_open(source) != 0)
        throw SandboxError("zip read back failed");
    zip_source_seek(source, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    // A negative size from tell allocates nothing and reads nothing, and the mismatch below then
    // throws.
    std::string bytes(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
    zip_int64_t read = size > 0 ? zip_source_read(source, bytes.data(), bytes.size()) : 0;
    zip_source_close(source);
    if (read != size)
        throw SandboxError("zip read back was short");
    return bytes;
}

} // namespace tarvokin::sandbox
