// libcurl, opened at the first call of one of its functions (platform/os/lazy_library.h).
// Compiled with hidden visibility: these definitions never stand in for libcurl's own.
#include "platform/os/lazy_library.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {
tarvokin::os::LazyLibrary libcurl{TARVOKIN_LIBCURL_SONAME};
} // namespace

extern "C" {

void curl_easy_cleanup(CURL *curl)
{
    TARVOKIN_LAZY(libcurl, curl_easy_cleanup)(curl);
}

CURL *curl_easy_init()
{
    return TARVOKIN_LAZY(libcurl, curl_easy_init)();
}

CURLcode curl_easy_perform(CURL *curl)
{
    return TARVOKIN_LAZY(libcurl, curl_easy_perform)(curl);
}

void curl_easy_reset(CURL *curl)
{
    TARVOKIN_LAZY(libcurl, curl_easy_reset)(curl);
}

const char *curl_easy_strerror(CURLcode code)
{
    return TARVOKIN_LAZY(libcurl, curl_easy_strerror)(code);
}

CURLcode curl_global_init(long flags)
{
    return TARVOKIN_LAZY(libcurl, curl_global_init)(flags);
}

struct curl_slist *curl_slist_append(struct curl_slist *list, const char *data)
{
    return TARVOKIN_LAZY(libcurl, curl_slist_append)(list, data);
}

void curl_slist_free_all(struct curl_slist *list)
{
    TARVOKIN_LAZY(libcurl, curl_slist_free_all)(list);
}

// The option's number says what kind of value follows it (curl.h's CURLOPTTYPE_ ranges), so the
// value is passed on as the kind libcurl will read.
CURLcode curl_easy_setopt(CURL *curl, CURLoption option, ...)
{
    const auto real = TARVOKIN_LAZY(libcurl, curl_easy_setopt);
    va_list values;
    va_start(values, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(values, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(values, curl_off_t));
    else // object, string, list, callback data and blob pointers, and function pointers
        result = real(curl, option, va_arg(values, void *));
    va_end(values);
    return result;
}

// Every kind of information is returned through a pointer.
CURLcode curl_easy_getinfo(CURL *curl, CURLINFO info, ...)
{
    const auto real = TARVOKIN_LAZY(libcurl, curl_easy_getinfo);
    va_list values;
    va_start(values, info);
    void *target = va_arg(values, void *);
    va_end(values);
    return real(curl, info, target);
}

} // extern "C"
