// OpenSSL (libssl, and libcrypto through it), opened at the first call of one of its functions
// (platform/os/lazy_library.h). Compiled with hidden visibility: these definitions never stand in
// for OpenSSL's own. libcurl and libpq load the same libssl, so objects pass freely between them.
#include "platform/os/lazy_library.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {
tarvokin::os::LazyLibrary libssl{TARVOKIN_LIBSSL_SONAME};
} // namespace

extern "C" {

BIGNUM *ASN1_INTEGER_to_BN(const ASN1_INTEGER *ai, BIGNUM *bn)
{
    return TARVOKIN_LAZY(libssl, ASN1_INTEGER_to_BN)(ai, bn);
}

int ASN1_TIME_to_tm(const ASN1_TIME *s, struct tm *tm)
{
    return TARVOKIN_LAZY(libssl, ASN1_TIME_to_tm)(s, tm);
}

void BIO_free_all(BIO *a)
{
    TARVOKIN_LAZY(libssl, BIO_free_all)(a);
}

BIO *BIO_new_file(const char *filename, const char *mode)
{
    return TARVOKIN_LAZY(libssl, BIO_new_file)(filename, mode);
}

char *BN_bn2hex(const BIGNUM *a)
{
    return TARVOKIN_LAZY(libssl, BN_bn2hex)(a);
}

void BN_free(BIGNUM *a)
{
    TARVOKIN_LAZY(libssl, BN_free)(a);
}

void CRYPTO_free(void *ptr, const char *file, int line)
{
    TARVOKIN_LAZY(libssl, CRYPTO_free)(ptr, file, line);
}

void ERR_clear_error()
{
    TARVOKIN_LAZY(libssl, ERR_clear_error)();
}

int EVP_DigestFinal_ex(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s)
{
    return TARVOKIN_LAZY(libssl, EVP_DigestFinal_ex)(ctx, md, s);
}

int EVP_DigestInit_ex(EVP_MD_CTX *ctx, const EVP_MD *type, ENGINE *impl)
{
    return TARVOKIN_LAZY(libssl, EVP_DigestInit_ex)(ctx, type, impl);
}

int EVP_DigestUpdate(EVP_MD_CTX *ctx, const void *d, size_t cnt)
{
    return TARVOKIN_LAZY(libssl, EVP_DigestUpdate)(ctx, d, cnt);
}

void EVP_MD_CTX_free(EVP_MD_CTX *ctx)
{
    TARVOKIN_LAZY(libssl, EVP_MD_CTX_free)(ctx);
}

EVP_MD_CTX *EVP_MD_CTX_new()
{
    return TARVOKIN_LAZY(libssl, EVP_MD_CTX_new)();
}

void EVP_PKEY_free(EVP_PKEY *pkey)
{
    TARVOKIN_LAZY(libssl, EVP_PKEY_free)(pkey);
}

const EVP_MD *EVP_sha256()
{
    return TARVOKIN_LAZY(libssl, EVP_sha256)();
}

int OPENSSL_sk_num(const OPENSSL_STACK *stack)
{
    return TARVOKIN_LAZY(libssl, OPENSSL_sk_num)(stack);
}

void OPENSSL_sk_pop_free(OPENSSL_STACK *st, void (*func)(void *))
{
    TARVOKIN_LAZY(libssl, OPENSSL_sk_pop_free)(st, func);
}

void *OPENSSL_sk_shift(OPENSSL_STACK *st)
{
    return TARVOKIN_LAZY(libssl, OPENSSL_sk_shift)(st);
}

void *OPENSSL_sk_value(const OPENSSL_STACK *stack, int index)
{
    return TARVOKIN_LAZY(libssl, OPENSSL_sk_value)(stack, index);
}

EVP_PKEY *PEM_read_bio_PrivateKey(BIO *out, EVP_PKEY **x, pem_password_cb *cb, void *u)
{
    return TARVOKIN_LAZY(libssl, PEM_read_bio_PrivateKey)(out, x, cb, u);
}

X509 *PEM_read_bio_X509(BIO *out, X509 **x, pem_password_cb *cb, void *u)
{
    return TARVOKIN_LAZY(libssl, PEM_read_bio_X509)(out, x, cb, u);
}

void PKCS12_free(PKCS12 *a)
{
    TARVOKIN_LAZY(libssl, PKCS12_free)(a);
}

int PKCS12_parse(PKCS12 *p12, const char *pass, EVP_PKEY **pkey, X509 **cert, struct stack_st_X509 **ca)
{
    return TARVOKIN_LAZY(libssl, PKCS12_parse)(p12, pass, pkey, cert, ca);
}

long SSL_CTX_ctrl(SSL_CTX *ctx, int cmd, long larg, void *parg)
{
    return TARVOKIN_LAZY(libssl, SSL_CTX_ctrl)(ctx, cmd, larg, parg);
}

void SSL_CTX_set_cert_cb(SSL_CTX *c, int (*cb)(SSL *, void *), void *arg)
{
    TARVOKIN_LAZY(libssl, SSL_CTX_set_cert_cb)(c, cb, arg);
}

long SSL_ctrl(SSL *ssl, int cmd, long larg, void *parg)
{
    return TARVOKIN_LAZY(libssl, SSL_ctrl)(ssl, cmd, larg, parg);
}

struct stack_st_X509_NAME *SSL_get_client_CA_list(const SSL *s)
{
    return TARVOKIN_LAZY(libssl, SSL_get_client_CA_list)(s);
}

int SSL_use_PrivateKey(SSL *ssl, EVP_PKEY *pkey)
{
    return TARVOKIN_LAZY(libssl, SSL_use_PrivateKey)(ssl, pkey);
}

int SSL_use_certificate(SSL *ssl, X509 *x)
{
    return TARVOKIN_LAZY(libssl, SSL_use_certificate)(ssl, x);
}

int X509_NAME_cmp(const X509_NAME *a, const X509_NAME *b)
{
    return TARVOKIN_LAZY(libssl, X509_NAME_cmp)(a, b);
}

char *X509_NAME_oneline(const X509_NAME *a, char *buf, int size)
{
    return TARVOKIN_LAZY(libssl, X509_NAME_oneline)(a, buf, size);
}

int X509_check_private_key(const X509 *x509, const EVP_PKEY *pkey)
{
    return TARVOKIN_LAZY(libssl, X509_check_private_key)(x509, pkey);
}

void X509_free(X509 *a)
{
    TARVOKIN_LAZY(libssl, X509_free)(a);
}

const ASN1_TIME *X509_get0_notAfter(const X509 *x)
{
    return TARVOKIN_LAZY(libssl, X509_get0_notAfter)(x);
}

const ASN1_TIME *X509_get0_notBefore(const X509 *x)
{
    return TARVOKIN_LAZY(libssl, X509_get0_notBefore)(x);
}

const ASN1_INTEGER *X509_get0_serialNumber(const X509 *x)
{
    return TARVOKIN_LAZY(libssl, X509_get0_serialNumber)(x);
}

X509_NAME *X509_get_issuer_name(const X509 *a)
{
    return TARVOKIN_LAZY(libssl, X509_get_issuer_name)(a);
}

X509_NAME *X509_get_subject_name(const X509 *a)
{
    return TARVOKIN_LAZY(libssl, X509_get_subject_name)(a);
}

PKCS12 *d2i_PKCS12_bio(BIO *bp, PKCS12 **p12)
{
    return TARVOKIN_LAZY(libssl, d2i_PKCS12_bio)(bp, p12);
}

} // extern "C"
