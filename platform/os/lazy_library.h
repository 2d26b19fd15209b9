#pragma once
// A shared library that is opened at the first call of one of its functions instead of at
// program start. The database, HTTP, TLS and archive libraries bring some thirty more libraries
// with them (Kerberos, LDAP, SSH, GnuTLS...); loading them all before the first window costs
// more than the window itself, and none of them is needed before the first login.
//
// Each such library has a file of forwarding functions with the library's own names and
// signatures (platform/db/libpq_functions.cpp and its siblings), so that calling code includes
// the library's headers and calls it as usual. Those forwarders are the only definitions of the
// library's functions in the program: the library is not linked, so a function that has no
// forwarder yet fails the link, naming it.
#include <mutex>
#include <stdexcept>
#include <string>

namespace tarvokin::os {

// The library or one of its functions cannot be found; raised from the first call that needs it.
class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LazyLibrary {
public:
    // `soname` is the name the system's loader finds the library by (libpq.so.5).
    explicit LazyLibrary(const char *soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // The address of `name` in the library, which is opened on the first call (thread-safe).
    // Throws LibraryError when the library cannot be opened or lacks the function.
    void *address(const char *name);

    template <typename Function>
    Function function(const char *name)
    {
        return reinterpret_cast<Function>(address(name));
    }

private:
    void open();

    const char *soname_;
    std::once_flag once_;
    void *handle_ = nullptr;
    std::string openError_;
};

} // namespace tarvokin::os

// The forwarders' body: the library's own function, looked up once per function.
#define TARVOKIN_LAZY(library, name)                                                                                   \
    ([]() -> decltype(&::name) {                                                                                       \
        static const auto resolved = (library).function<decltype(&::name)>(#name);                                    \
        return resolved;                                                                                               \
    }())
