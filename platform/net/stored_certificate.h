#pragma once

#include "platform/net/certificate_candidate.h"
#include "platform/crypto/openssl_owners.h"

#include <string>
#include <vector>

namespace tarvokin::net {

using crypto::BignumPtr;
using crypto::BioPtr;
using crypto::EvpPkeyPtr;
using crypto::OpenSslString;
using crypto::Pkcs12Ptr;
using crypto::X509ExtensionPtr;
using crypto::X509Ptr;
using crypto::X509StackPtr;
using crypto::X509StorePtr;

// One certificate of the personal store with its private key and the further certificates of its
// chain that came with it.
class StoredCertificate {
public:
    StoredCertificate(std::string name, X509Ptr certificate, EvpPkeyPtr key, std::vector<X509Ptr> chain);

    const std::string &name() const { return name_; }
    X509 *certificate() const { return certificate_.get(); }
    EVP_PKEY *key() const { return key_.get(); }
    const std::vector<X509Ptr> &chain() const { return chain_; }

    // True when `authorities` is empty or names the certificate's issuer, or the subject or
    // issuer of a certificate of its chain: the chain leads to one of them.
    bool leadsTo(const STACK_OF(X509_NAME) * authorities) const;
    CertificateCandidate candidate() const;

    // Upper-case hexadecimal without leading zero bytes, as BN_bn2hex writes it.
    static std::string serialNumberOf(const X509 *certificate);
    // The certificate time as a local date-time.
    static DateTime localTimeOf(const ASN1_TIME *time);

private:
    std::string name_;
    X509Ptr certificate_;
    EvpPkeyPtr key_;
    std::vector<X509Ptr> chain_;
};

} // namespace tarvokin::net
