#include "platform/os/lazy_library.h"

#include <dlfcn.h>

namespace tarvokin::os {

void LazyLibrary::open()
{
    // RTLD_NOW: a library that lacks something it needs fails here, once, not at a later call.
    // RTLD_LOCAL: its symbols stay out of the program's global scope; the forwarders reach them
    // through the handle.
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        openError_ = std::string("Cannot load ") + soname_ + (why ? std::string(": ") + why : std::string());
    }
}

void *LazyLibrary::address(const char *name)
{
    std::call_once(once_, [this] { open(); });
    if (!handle_)
        throw LibraryError(openError_);
    dlerror();
    void *found = dlsym(handle_, name);
    if (!found)
        throw LibraryError(std::string(soname_) + " has no function " + name);
    return found;
}

} // namespace tarvokin::os
