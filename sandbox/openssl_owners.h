#pragma once
// Owning handles for the OpenSSL objects the sandbox creates.

#include <memory>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace tarvokin::sandbox {

template <typename T, void (*Free)(T *)>
struct OpenSslDeleter {
    void operator()(T *handle) const { Free(handle); }
};

using X509Ptr = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslDeleter<BIO, BIO_free_all>>;
using BignumPtr = std::unique_ptr<BIGNUM, OpenSslDeleter<BIGNUM, BN_free>>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, OpenSslDeleter<PKCS12, PKCS12_free>>;
using X509StorePtr = std::unique_ptr<X509_STORE, OpenSslDeleter<X509_STORE, X509_STORE_free>>;
using X509ExtensionPtr =
    std::unique_ptr<X509_EXTENSION, OpenSslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

// OPENSSL_free is a macro; this owner frees the strings OpenSSL hands out (BN_bn2hex).
struct OpenSslStringDeleter {
    void operator()(char *text) const { OPENSSL_free(text); }
};
using OpenSslString = std::unique_ptr<char, OpenSslStringDeleter>;

} // namespace tarvokin::sandbox
