#include "platform/net/certificate_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>

namespace tarvokin::net {

namespace fs = std::filesystem;

namespace {

// The store's PEM files are not encrypted. Without a callback of its own OpenSSL would ask for
// the pass phrase of an encrypted block on the terminal and wait there; this one gives none, so
// such a file is left out like any other that cannot be read.
int noPassphrase(char *, int, int, void *)
{
    return 0;
}

BioPtr openFile(const fs::path &file)
{
    return BioPtr(BIO_new_file(file.c_str(), "rb"));
}

std::optional<StoredCertificate> fromPkcs12(const fs::path &file, const std::string &password)
{
    BioPtr bio = openFile(file);
    if (!bio)
        return std::nullopt;
    Pkcs12Ptr bundle(d2i_PKCS12_bio(bio.get(), nullptr));
    if (!bundle)
        return std::nullopt;
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    STACK_OF(X509) *authorities = nullptr;
    if (PKCS12_parse(bundle.get(), password.c_str(), &key, &certificate, &authorities) != 1)
        return std::nullopt;
    EvpPkeyPtr keyOwner(key);
    X509Ptr certificateOwner(certificate);
    X509StackPtr authoritiesOwner(authorities);
    if (!keyOwner || !certificateOwner)
        return std::nullopt;
    std::vector<X509Ptr> chain;
    while (authoritiesOwner && sk_X509_num(authoritiesOwner.get()) > 0)
        chain.emplace_back(sk_X509_shift(authoritiesOwner.get()));
    return StoredCertificate(file.filename().string(), std::move(certificateOwner), std::move(keyOwner), std::move(chain));
}

EvpPkeyPtr keyIn(const fs::path &file)
{
    BioPtr bio = openFile(file);
    if (!bio)
        return nullptr;
    return EvpPkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
}

std::optional<StoredCertificate> fromPem(const fs::path &file)
{
    BioPtr bio = openFile(file);
    if (!bio)
        return std::nullopt;
    X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, noPassphrase, nullptr));
    if (!certificate)
        return std::nullopt;
    std::vector<X509Ptr> chain;
    while (X509Ptr next{PEM_read_bio_X509(bio.get(), nullptr, noPassphrase, nullptr)})
        chain.push_back(std::move(next));
    EvpPkeyPtr key = keyIn(file);
    if (!key) {
        fs::path beside = file;
        beside.replace_extension(".key");
        key = keyIn(beside);
    }
    if (!key || X509_check_private_key(certificate.get(), key.get()) != 1)
        return std::nullopt;
    return StoredCertificate(file.filename().string(), std::move(certificate), std::move(key), std::move(chain));
}

// Whether both validity bounds can be read: a certificate whose bounds cannot be read cannot be
// described to the operator's choice (StoredCertificate::candidate), so it is left out.
bool hasReadableValidity(const X509 *certificate)
{
    std::tm ignored{};
    return ASN1_TIME_to_tm(X509_get0_notBefore(certificate), &ignored) == 1 &&
           ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &ignored) == 1;
}

} // namespace

CertificateStore::CertificateStore(fs::path folder, std::string pkcs12Password)
    : folder_(std::move(folder)), password_(std::move(pkcs12Password))
{
}

std::vector<StoredCertificate> CertificateStore::certificates() const
{
    std::vector<StoredCertificate> found;
    std::error_code error;
    if (folder_.empty() || !fs::is_directory(folder_, error))
        return found;
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder_, error))
        if (entry.is_regular_file(error))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        std::string extension = file.extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::optional<StoredCertificate> certificate;
        if (extension == ".p12" || extension == ".pfx")
            certificate = fromPkcs12(file, password_);
        else if (extension == ".crt" || extension == ".pem" || extension == ".cer")
            certificate = fromPem(file);
        if (certificate && hasReadableValidity(certificate->certificate()))
            found.push_back(std::move(*certificate));
    }
    // A failed read leaves OpenSSL's error queue filled; it must not leak into the handshake.
    ERR_clear_error();
    return found;
}

} // namespace tarvokin::net
