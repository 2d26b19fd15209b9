#include "platform/net/stored_certificate.h"

#include <ctime>
#include <stdexcept>

namespace tarvokin::net {

namespace {

std::string oneLine(const X509_NAME *name)
{
    OpenSslString text(X509_NAME_oneline(name, nullptr, 0));
    return text ? std::string(text.get()) : std::string();
}

bool named(const STACK_OF(X509_NAME) * authorities, const X509_NAME *name)
{
    for (int i = 0; i < sk_X509_NAME_num(authorities); ++i)
        if (X509_NAME_cmp(sk_X509_NAME_value(authorities, i), name) == 0)
            return true;
    return false;
}

} // namespace

StoredCertificate::StoredCertificate(std::string name, X509Ptr certificate, EvpPkeyPtr key, std::vector<X509Ptr> chain)
    : name_(std::move(name)), certificate_(std::move(certificate)), key_(std::move(key)), chain_(std::move(chain))
{
}

bool StoredCertificate::leadsTo(const STACK_OF(X509_NAME) * authorities) const
{
    if (!authorities || sk_X509_NAME_num(authorities) == 0)
        return true;
    if (named(authorities, X509_get_issuer_name(certificate_.get())))
        return true;
    for (const X509Ptr &link : chain_)
        if (named(authorities, X509_get_subject_name(link.get())) || named(authorities, X509_get_issuer_name(link.get())))
            return true;
    return false;
}

CertificateCandidate StoredCertificate::candidate() const
{
    CertificateCandidate c;
    c.name = name_;
    c.serialNumber = serialNumberOf(certificate_.get());
    c.validFrom = localTimeOf(X509_get0_notBefore(certificate_.get()));
    c.validTo = localTimeOf(X509_get0_notAfter(certificate_.get()));
    c.subject = oneLine(X509_get_subject_name(certificate_.get()));
    c.issuer = oneLine(X509_get_issuer_name(certificate_.get()));
    return c;
}

std::string StoredCertificate::serialNumberOf(const X509 *certificate)
{
    BignumPtr number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr));
    if (!number)
        return {};
    OpenSslString hex(BN_bn2hex(number.get()));
    return hex ? std::string(hex.get()) : std::string();
}

DateTime StoredCertificate::localTimeOf(const ASN1_TIME *time)
{
    std::tm utc{};
    if (!ASN1_TIME_to_tm(time, &utc))
        throw std::runtime_error("unreadable certificate time");
    std::time_t moment = timegm(&utc);
    std::tm local{};
    localtime_r(&moment, &local);
    Date date{std::chrono::year{local.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
              std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return makeDateTime(date, local.tm_hour, local.tm_min, local.tm_sec);
}

} // namespace tarvokin::net
