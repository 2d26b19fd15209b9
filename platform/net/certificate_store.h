#pragma once

#include "platform/net/stored_certificate.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarvokin::net {

// The operator's personal certificate store: a folder read afresh whenever a server asks for a
// client certificate. It holds, in any mix:
//   - PKCS#12 files (.p12, .pfx) opened with the store's password; the certificates that come
//     with the key become its chain;
//   - PEM certificates (.crt, .pem, .cer) whose key is in the same file or in a file of the same
//     stem ending in .key (unencrypted); further certificates in the file become its chain.
// A file that cannot be read, a certificate without a key, or one whose validity times cannot be
// read, is left out: it could not be
// presented. Certificates come in the order of their file names.
class CertificateStore {
public:
    CertificateStore(std::filesystem::path folder, std::string pkcs12Password);

    std::vector<StoredCertificate> certificates() const;

private:
    std::filesystem::path folder_;
    std::string password_;
};

} // namespace tarvokin::net
