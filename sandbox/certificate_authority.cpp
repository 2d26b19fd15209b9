#include "sandbox/certificate_authority.h"

#include <cstdio>
#include <memory>

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    char detail[256] = {0};
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    throw SandboxError(what + ": " + detail);
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openFile(const std::filesystem::path &file, const char *mode)
{
    FilePtr handle(std::fopen(file.c_str(), mode));
    if (!handle)
        throw SandboxError("cannot open " + file.string());
    return handle;
}

EvpPkeyPtr newKey()
{
    EvpPkeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        fail("EC key generation failed");
    return key;
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const std::string &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1)
        fail("cannot add certificate extension " + value);
}

// Builds and signs a certificate; a null issuer makes it self-signed.
X509Ptr build(const CertificateProfile &profile, EVP_PKEY *subjectKey, X509 *issuer,
              EVP_PKEY *issuerKey)
{
    X509Ptr certificate(X509_new());
    if (!certificate)
        fail("X509_new failed");
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), profile.serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), profile.notBefore.count());
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), profile.notAfter.count());
    X509_set_pubkey(certificate.get(), subjectKey);

    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("RO"), -1, -1, 0);
    if (!profile.organization.empty())
        X509_NAME_add_entry_by_txt(
            name, "O", MBSTRING_UTF8,
            reinterpret_cast<const unsigned char *>(profile.organization.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(profile.commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer) : name);

    X509 *signer = issuer ? issuer : certificate.get();
    if (profile.isAuthority) {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate.get(), signer, NID_key_usage,
                     "critical,digitalSignature,keyAgreement");
    }
    std::string usages;
    if (profile.serverAuth)
        usages = "serverAuth";
    if (profile.clientAuth)
        usages += usages.empty() ? "clientAuth" : ",clientAuth";
    if (!usages.empty())
        addExtension(certificate.get(), signer, NID_ext_key_usage, usages);
    std::string alternativeNames;
    for (const auto &dns : profile.dnsNames)
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + dns;
    for (const auto &ip : profile.ipAddresses)
        alternativeNames += (alternativeNames.empty() ? "IP:" : ",IP:") + ip;
    if (!alternativeNames.empty())
        addExtension(certificate.get(), signer, NID_subject_alt_name, alternativeNames);
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");

    if (X509_sign(certificate.get(), issuerKey, EVP_sha256()) == 0)
        fail("certificate signing failed");
    return certificate;
}

} // namespace

CertificateAuthority::CertificateAuthority(X509Ptr certificate, EvpPkeyPtr key)
    : certificate_(std::move(certificate)), key_(std::move(key))
{
}

CertificateAuthority CertificateAuthority::create(CertificateProfile profile)
{
    profile.isAuthority = true;
    EvpPkeyPtr key = newKey();
    X509Ptr certificate = build(profile, key.get(), nullptr, key.get());
    return CertificateAuthority(std::move(certificate), std::move(key));
}

CertificateAuthority CertificateAuthority::load(const std::filesystem::path &certificateFile,
                                                const std::filesystem::path &keyFile)
{
    return CertificateAuthority(loadCertificate(certificateFile), loadKey(keyFile));
}

IssuedCertificate CertificateAuthority::issue(const CertificateProfile &profile) const
{
    EvpPkeyPtr key = newKey();
    X509Ptr certificate = build(profile, key.get(), certificate_.get(), key_.get());
    return IssuedCertificate{std::move(certificate), std::move(key)};
}

void CertificateAuthority::save(const std::filesystem::path &certificateFile,
                                const std::filesystem::path &keyFile) const
{
    saveCertificate(certificate_.get(), certificateFile);
    saveKey(key_.get(), keyFile);
}

void CertificateAuthority::saveCertificate(const X509 *certificate,
                                           const std::filesystem::path &file)
{
    FilePtr handle = openFile(file, "wb");
    if (PEM_write_X509(handle.get(), certificate) != 1)
        fail("cannot write " + file.string());
}

void CertificateAuthority::saveKey(EVP_PKEY *key, const std::filesystem::path &file)
{
    FilePtr handle = openFile(file, "wb");
    if (PEM_write_PrivateKey(handle.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("cannot write " + file.string());
}

X509Ptr CertificateAuthority::loadCertificate(const std::filesystem::path &file)
{
    FilePtr handle = openFile(file, "rb");
    X509Ptr certificate(PEM_read_X509(handle.get(), nullptr, nullptr, nullptr));
    if (!certificate)
        fail("cannot read certificate " + file.string());
    return certificate;
}

EvpPkeyPtr CertificateAuthority::loadKey(const std::filesystem::path &file)
{
    FilePtr handle = openFile(file, "rb");
    EvpPkeyPtr key(PEM_read_PrivateKey(handle.get(), nullptr, nullptr, nullptr));
    if (!key)
        fail("cannot read key " + file.string());
    return key;
}

std::string CertificateAuthority::serialHex(const X509 *certificate)
{
    BignumPtr number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr));
    if (!number)
        fail("cannot read serial number");
    OpenSslString text(BN_bn2hex(number.get()));
    return text ? std::string(text.get()) : std::string();
}

} // namespace tarvokin::sandbox
