#pragma once

#include <filesystem>
#include <string>

#include "sandbox/certificate_profile.h"
#include "sandbox/issued_certificate.h"

namespace tarvokin::sandbox {

// A certificate authority with its key: issues server and client certificates signed by it.
// Keys are P-256 EC keys: quick to make, so a test can create a fresh authority per run.
class CertificateAuthority {
public:
    // A new self-signed authority; `profile.isAuthority` is forced on.
    static CertificateAuthority create(CertificateProfile profile);
    static CertificateAuthority load(const std::filesystem::path &certificateFile,
                                     const std::filesystem::path &keyFile);

    IssuedCertificate issue(const CertificateProfile &profile) const;
    void save(const std::filesystem::path &certificateFile,
              const std::filesystem::path &keyFile) const;

    X509 *certificate() const { return certificate_.get(); }
    EVP_PKEY *key() const { return key_.get(); }

    static void saveCertificate(const X509 *certificate, const std::filesystem::path &file);
    static void saveKey(EVP_PKEY *key, const std::filesystem::path &file);
    static X509Ptr loadCertificate(const std::filesystem::path &file);
    static EvpPkeyPtr loadKey(const std::filesystem::path &file);
    // Upper-case hexadecimal without leading zeros, as OpenSSL's BN_bn2hex writes it.
    static std::string serialHex(const X509 *certificate);

private:
    CertificateAuthority(X509Ptr certificate, EvpPkeyPtr key);

    X509Ptr certificate_;
    EvpPkeyPtr key_;
};

} // namespace tarvokin::sandbox
