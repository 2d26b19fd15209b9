#pragma once

#include "common/dates.h"

#include <string>
#include <vector>

namespace tarvokin::net {

// What a client-certificate callback is told about one certificate it may choose.
struct CertificateCandidate {
    // The file of the personal store it comes from, without its folder.
    std::string name;
    // Upper-case hexadecimal, as OpenSSL prints serial numbers: "1A2B3C4D01".
    std::string serialNumber;
    // Validity bounds as local date-times (the certificate's UTC times in the machine's zone).
    DateTime validFrom;
    DateTime validTo;
    // One-line distinguished names, "/CN=.../O=...".
    std::string subject;
    std::string issuer;
};

using CertificateList = std::vector<CertificateCandidate>;

} // namespace tarvokin::net
