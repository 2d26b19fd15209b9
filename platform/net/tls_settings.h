#pragma once

#include <filesystem>
#include <string>

namespace tarvokin::net {

// How both kinds of client secure their exchanges. Only TLS 1.2 and 1.3 are offered, and the
// server's certificate and name are always verified.
struct TlsSettings {
    // PEM file of the authorities to trust; empty: the system's bundle.
    std::filesystem::path caFile;
    // The operator's personal certificate store: a folder of client certificates with their keys,
    // offered when a server asks for one (see CertificateStore). Empty: no certificates.
    std::filesystem::path certificateFolder;
    // Password of the PKCS#12 files in that folder.
    std::string pkcs12Password;

    bool operator==(const TlsSettings &) const = default;
};

} // namespace tarvokin::net
