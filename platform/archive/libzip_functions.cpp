// libzip, opened at the first call of one of its functions (platform/os/lazy_library.h).
// Compiled with hidden visibility (and without zip.h's own export attribute): these definitions
// never stand in for libzip's own.
#include "platform/os/lazy_library.h"

#define ZIP_EXTERN
#include <zip.h>

namespace {
tarvokin::os::LazyLibrary libzip{TARVOKIN_LIBZIP_SONAME};
} // namespace

extern "C" {

void zip_discard(zip_t *archive)
{
    TARVOKIN_LAZY(libzip, zip_discard)(archive);
}

void zip_error_fini(zip_error_t *error)
{
    TARVOKIN_LAZY(libzip, zip_error_fini)(error);
}

void zip_error_init(zip_error_t *error)
{
    TARVOKIN_LAZY(libzip, zip_error_init)(error);
}

const char *zip_error_strerror(zip_error_t *error)
{
    return TARVOKIN_LAZY(libzip, zip_error_strerror)(error);
}

int zip_fclose(zip_file_t *file)
{
    return TARVOKIN_LAZY(libzip, zip_fclose)(file);
}

const char *zip_file_strerror(zip_file_t *file)
{
    return TARVOKIN_LAZY(libzip, zip_file_strerror)(file);
}

zip_file_t *zip_fopen_index(zip_t *archive, zip_uint64_t index, zip_flags_t flags)
{
    return TARVOKIN_LAZY(libzip, zip_fopen_index)(archive, index, flags);
}

zip_int64_t zip_fread(zip_file_t *file, void *buffer, zip_uint64_t length)
{
    return TARVOKIN_LAZY(libzip, zip_fread)(file, buffer, length);
}

zip_int64_t zip_get_num_entries(zip_t *archive, zip_flags_t flags)
{
    return TARVOKIN_LAZY(libzip, zip_get_num_entries)(archive, flags);
}

zip_int64_t zip_name_locate(zip_t *archive, const char *name, zip_flags_t flags)
{
    return TARVOKIN_LAZY(libzip, zip_name_locate)(archive, name, flags);
}

zip_t *zip_open_from_source(zip_source_t *source, int flags, zip_error_t *error)
{
    return TARVOKIN_LAZY(libzip, zip_open_from_source)(source, flags, error);
}

zip_source_t *zip_source_buffer_create(const void *data, zip_uint64_t length, int freep, zip_error_t *error)
{
    return TARVOKIN_LAZY(libzip, zip_source_buffer_create)(data, length, freep, error);
}

void zip_source_free(zip_source_t *source)
{
    TARVOKIN_LAZY(libzip, zip_source_free)(source);
}

int zip_stat_index(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat)
{
    return TARVOKIN_LAZY(libzip, zip_stat_index)(archive, index, flags, stat);
}

void zip_stat_init(zip_stat_t *stat)
{
    TARVOKIN_LAZY(libzip, zip_stat_init)(stat);
}

const char *zip_strerror(zip_t *archive)
{
    return TARVOKIN_LAZY(libzip, zip_strerror)(archive);
}

} // extern "C"
