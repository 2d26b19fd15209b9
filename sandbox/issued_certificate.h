#pragma once

#include "platform/crypto/openssl_owners.h"

namespace tarvokin::sandbox {

using crypto::BignumPtr;
using crypto::BioPtr;
using crypto::EvpPkeyPtr;
using crypto::OpenSslString;
using crypto::Pkcs12Ptr;
using crypto::X509ExtensionPtr;
using crypto::X509Ptr;
using crypto::X509StackPtr;
using crypto::X509StorePtr;

struct IssuedCertificate {
    X509Ptr certificate;
    EvpPkeyPtr key;
};

} // namespace tarvokin::sandbox
