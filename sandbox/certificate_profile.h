#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvokin::sandbox {

// What a certificate issued by a CertificateAuthority says. Validity bounds are offsets from the
// moment of issue, so a profile can describe an already expired or a not yet valid certificate.
struct CertificateProfile {
    std::string commonName;
    std::string organization;
    std::uint64_t serial = 1;
    std::chrono::seconds notBefore{-3600};
    std::chrono::seconds notAfter{std::chrono::hours(24 * 3650)};
    bool isAuthority = false;
    bool serverAuth = false;
    bool clientAuth = false;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
};

} // namespace tarvokin::sandbox
