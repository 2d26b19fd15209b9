#include "sandbox/identity.h"

#include <algorithm>

namespace tarvokin::sandbox {

bool Caller::mayActFor(const std::string &cif) const
{
    return std::find(company.cifs.begin(), company.cifs.end(), cif) != company.cifs.end();
}

Identities::Identities(const std::string &demoCif)
{
    companies_ = {
        {"TARVOKIN DEMO SRL", demoCif, {demoCif}},
        {"LIVADA NOUA SRL", secondCompanyCif, {secondCompanyCif}},
    };
    // The OAuth2 client ids are those of the demo database and of RealisticState's seed.
    operators_ = {
        {"ana", demoCif, "66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef", "1A2B3C4D01"},
        {"ion", demoCif, "0f15809e504d17b2a3fa58afe9f8224026ea26b7148a3a3d", "1A2B3C4D02"},
        {"radu", secondCompanyCif, "5d2c41e09a7b38f6c1e0d4a2b9f7e6c3d8a1b0f2e4c6d8a0", ""},
    };
}

Caller Identities::callerOf(const Operator &person) const
{
    for (const auto &company : companies_)
        if (company.cif == person.companyCif)
            return Caller{person, company};
    return Caller{person, Company{}};
}

std::optional<Caller> Identities::byClient(const std::string &clientId) const
{
    for (const auto &person : operators_)
        if (person.clientId == clientId)
            return callerOf(person);
    return std::nullopt;
}

std::optional<Caller> Identities::byCertificate(const std::string &serialHex) const
{
    if (serialHex.empty())
        return std::nullopt;
    for (const auto &person : operators_)
        if (person.certificateSerial == serialHex)
            return callerOf(person);
    return std::nullopt;
}

} // namespace tarvokin::sandbox
