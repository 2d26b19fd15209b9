#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvokin::sandbox {

// A company known to the SPV: its own fiscal code and those it was empowered to act for.
struct Company {
    std::string name;
    std::string cif;
    // Every CIF this company's operators may use, its own first.
    std::vector<std::string> cifs;
};

// A person who logs into the SPV for one company, by an OAuth2 client (its tokens) or by a
// qualified client certificate.
struct Operator {
    std::string name;
    std::string companyCif;       // the company the operator belongs to
    std::string clientId;         // OAuth2 client whose tokens are the operator's
    std::string certificateSerial; // as OpenSSL prints it; empty for none
};

// The operator behind an authenticated call and the company it acts in.
struct Caller {
    Operator person;
    Company company;

    bool mayActFor(const std::string &cif) const;
};

// Who may call the API and for which CIFs:
//   token -> OAuth2 client -> operator -> company -> CIFs
//   client certificate serial -> operator -> company -> CIFs
// The demo company (CIF `demoCif`) has the operators ana and ion; a second company, LIVADA NOUA
// SRL (CIF 24681350), has the operator radu, so that calls for another company can be tried.
class Identities {
public:
    static constexpr const char *secondCompanyCif = "24681350";

    explicit Identities(const std::string &demoCif);

    const std::vector<Company> &companies() const { return companies_; }
    const std::vector<Operator> &operators() const { return operators_; }
    std::optional<Caller> byClient(const std::string &clientId) const;
    std::optional<Caller> byCertificate(const std::string &serialHex) const;

private:
    Caller callerOf(const Operator &person) const;

    std::vector<Company> companies_;
    std::vector<Operator> operators_;
};

} // namespace tarvokin::sandbox
