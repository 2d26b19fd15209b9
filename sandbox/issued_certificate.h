#pragma once

#include "sandbox/openssl_owners.h"

namespace tarvokin::sandbox {

struct IssuedCertificate {
    X509Ptr certificate;
    EvpPkeyPtr key;
};

} // namespace tarvokin::sandbox
