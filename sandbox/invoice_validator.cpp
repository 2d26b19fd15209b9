#include "sandbox/invoice_validator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "sandbox/invoice_format_error.h"

namespace tarvokin::sandbox {

namespace {

constexpr std::array<std::string_view, 42> counties = {
    "RO-AB", "RO-AG", "RO-AR", "RO-B",  "RO-BC", "RO-BH", "RO-BN", "RO-BR", "RO-BT", "RO-BV", "RO-BZ",
    "RO-CJ", "RO-CL", "RO-CS", "RO-CT", "RO-CV", "RO-DB", "RO-DJ", "RO-GJ", "RO-GL", "RO-GR", "RO-HD",
    "RO-HR", "RO-IF", "RO-IL", "RO-IS", "RO-MH", "RO-MM", "RO-MS", "RO-NT", "RO-OT", "RO-PH", "RO-SB",
    "RO-SJ", "RO-SM", "RO-SV", "RO-TL", "RO-TM", "RO-TR", "RO-VL", "RO-VN", "RO-VS"};

class Findings {
public:
    void rule(const std::string &id, const std::string &text)
    {
        list.push_back("E: validari globale SCHEMATRON eroare: [" + id + "]-" + text);
    }
    void schema(const std::string &text)
    {
        list.push_back("E: validari globale SCHEMA eroare: " + text);
    }
    std::vector<std::string> list;
};

bool blank(const std::string &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

// A decimal as UBL writes it: optional sign, digits, optional fraction. Nothing else.
std::optional<double> amount(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false, dot = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !dot)
            dot = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

std::size_t decimals(const std::string &text)
{
    auto dot = text.find('.');
    return dot == std::string::npos ? 0 : text.size() - dot - 1;
}

bool sameMoney(double a, double b)
{
    return std::llround(a * 100) == std::llround(b * 100);
}

double round2(double value)
{
    return static_cast<double>(std::llround(value * 100)) / 100;
}

class Checker {
public:
    explicit Checker(const UblInvoice &invoice) : invoice_(invoice) {}

    std::vector<std::string> run()
    {
        if (!invoice_.isInvoice() && !invoice_.isCreditNote()) {
            findings_.schema("Elementul radacina " + invoice_.rootName +
                             " nu este Invoice sau CreditNote (UBL 2.1)");
            return findings_.list;
        }
        header();
        party(invoice_.seller, true);
        party(invoice_.buyer, false);
        lines();
        totals();
        return findings_.list;
    }

private:
    void header()
    {
        if (invoice_.customizationId != InvoiceValidator::cius)
            findings_.rule("BR-RO-001", std::string("Identificatorul specificatiei (BT-24) trebuie sa "
                                                    "aiba valoarea ") +
                                            InvoiceValidator::cius);
        if (blank(invoice_.id))
            findings_.rule("BR-02", "O factura trebuie sa aiba un numar (BT-1)");
        else if (std::none_of(invoice_.id.begin(), invoice_.id.end(),
                              [](unsigned char c) { return std::isdigit(c) != 0; }))
            findings_.rule("BR-RO-010",
                           "Numarul facturii (BT-1) trebuie sa contina cel putin un caracter numeric");
        if (invoice_.issueDate.size() != 10 || invoice_.issueDate[4] != '-' ||
            invoice_.issueDate[7] != '-')
            findings_.rule("BR-03", "O factura trebuie sa aiba data emiterii (BT-2) in forma AAAA-LL-ZZ");
        if (blank(invoice_.typeCode))
            findings_.rule("BR-04", "O factura trebuie sa aiba un cod de tip (BT-3)");
        else {
            static const std::array<std::string_view, 4> invoiceCodes = {"380", "384", "389", "751"};
            bool allowed = invoice_.isCreditNote()
                               ? invoice_.typeCode == "381"
                               : std::find(invoiceCodes.begin(), invoiceCodes.end(),
                                           invoice_.typeCode) != invoiceCodes.end();
            if (!allowed)
                findings_.rule("BR-RO-020",
                               "Codul tipului facturii (BT-3) trebuie sa fie 380, 384, 389 sau 751 "
                               "pentru o factura si 381 pentru o nota de creditare; valoarea " +
                                   invoice_.typeCode + " nu este permisa");
        }
        if (blank(invoice_.currency))
            findings_.rule("BR-05", "O factura trebuie sa aiba codul monedei (BT-5)");
    }

    void party(const UblInvoice::Party &party, bool seller)
    {
        const std::string who = seller ? "vanzatorului" : "cumparatorului";
        if (blank(party.displayName()))
            findings_.rule(seller ? "BR-06" : "BR-07",
                           std::string("Numele ") + who + (seller ? " (BT-27)" : " (BT-44)") +
                               " trebuie furnizat");
        if (blank(party.street))
            findings_.rule(seller ? "BR-RO-080" : "BR-RO-082",
                           "Strada din adresa " + who + (seller ? " (BT-35)" : " (BT-50)") +
                               " trebuie furnizata");
        if (blank(party.city))
            findings_.rule(seller ? "BR-RO-081" : "BR-RO-083",
                           "Localitatea " + who + (seller ? " (BT-37)" : " (BT-52)") +
                               " trebuie furnizata");
        if (blank(party.country))
            findings_.rule(seller ? "BR-09" : "BR-11",
                           "Codul tarii " + who + (seller ? " (BT-40)" : " (BT-55)") +
                               " trebuie furnizat");
        if (party.country == "RO") {
            if (!InvoiceValidator::isRomanianCounty(party.county))
                findings_.rule(seller ? "BR-RO-100" : "BR-RO-110",
                               "Daca codul tarii " + who +
                                   (seller ? " (BT-40)" : " (BT-55)") +
                                   " este RO, atunci subdiviziunea tarii" +
                                   (seller ? " (BT-39)" : " (BT-54)") +
                                   " trebuie codificata ISO 3166-2:RO (RO-AB ... RO-VS); valoarea '" +
                                   party.county + "' nu este permisa");
            else if (party.county == "RO-B") {
                static const std::array<std::string_view, 6> sectors = {
                    "SECTOR1", "SECTOR2", "SECTOR3", "SECTOR4", "SECTOR5", "SECTOR6"};
                if (std::find(sectors.begin(), sectors.end(), party.city) == sectors.end())
                    findings_.rule(seller ? "BR-RO-101" : "BR-RO-111",
                                   "Daca subdiviziunea tarii " + who +
                                       " este RO-B, atunci localitatea trebuie sa fie SECTOR1 ... "
                                       "SECTOR6; valoarea '" + party.city + "' nu este permisa");
            }
        }
        if (seller) {
            if (blank(party.vatId) && blank(party.legalId) && blank(party.partyId))
                findings_.rule("BR-CO-26",
                               "Vanzatorul trebuie sa aiba identificatorul de TVA (BT-31), "
                               "identificatorul de inregistrare legala (BT-30) sau un alt "
                               "identificator (BT-29)");
        } else if (blank(party.vatId) && blank(party.legalId)) {
            findings_.rule("BR-RO-120",
                           "Cumparatorul trebuie sa aiba identificatorul de TVA (BT-48) sau "
                           "identificatorul de inregistrare legala (BT-47)");
        }
    }

    void lines()
    {
        if (invoice_.lines.empty())
            findings_.rule("BR-16", "O factura trebuie sa aiba cel putin o linie (BG-25)");
        for (const auto &line : invoice_.lines) {
            std::string where = " (linia " + line.id + ")";
            if (blank(line.itemName))
                findings_.rule("BR-25", "Fiecare linie trebuie sa aiba denumirea articolului (BT-153)" +
                                            where);
            auto value = amount(line.amount);
            if (!value)
                findings_.rule("BR-24", "Fiecare linie trebuie sa aiba valoarea neta (BT-131)" + where);
            else {
                lineSum_ += *value;
                if (decimals(line.amount) > 2)
                    findings_.rule("BR-DEC-23", "Valoarea neta a liniei (BT-131) poate avea cel mult "
                                                "doua zecimale" + where);
            }
        }
    }

    std::optional<double> total(const std::string &text, const char *rule, const char *decimalRule,
                                const std::string &name, bool required)
    {
        if (text.empty()) {
            if (required)
                findings_.rule(rule, "Totalul " + name + " trebuie furnizat");
            return std::nullopt;
        }
        auto value = amount(text);
        if (!value) {
            findings_.schema("Valoarea '" + text + "' pentru " + name + " nu este un numar");
            return std::nullopt;
        }
        if (decimals(text) > 2)
            findings_.rule(decimalRule, "Valoarea " + name + " poate avea cel mult doua zecimale");
        return value;
    }

    void totals()
    {
        auto lineTotal = total(invoice_.lineExtensionAmount, "BR-12", "BR-DEC-09",
                               "valorilor nete ale liniilor (BT-106)", true);
        auto allowanceTotal = total(invoice_.allowanceTotalAmount, "BR-CO-11", "BR-DEC-10",
                                    "deducerilor (BT-107)", false);
        auto chargeTotal = total(invoice_.chargeTotalAmount, "BR-CO-12", "BR-DEC-11",
                                 "taxelor suplimentare (BT-108)", false);
        auto exclusive = total(invoice_.taxExclusiveAmount, "BR-13", "BR-DEC-12",
                               "fara TVA (BT-109)", true);
        auto vat = total(invoice_.taxTotal, "BR-CO-14", "BR-DEC-13", "TVA (BT-110)", false);
        auto inclusive = total(invoice_.taxInclusiveAmount, "BR-14", "BR-DEC-14",
                               "cu TVA (BT-112)", true);
        auto prepaid = total(invoice_.prepaidAmount, "BR-CO-16", "BR-DEC-16",
                             "platit (BT-113)", false);
        auto rounding = total(invoice_.payableRoundingAmount, "BR-CO-16", "BR-DEC-17",
                              "de rotunjire (BT-114)", false);
        auto payable = total(invoice_.payableAmount, "BR-15", "BR-DEC-18",
                             "de plata (BT-115)", true);

        double allowances = 0, charges = 0;
        for (const auto &entry : invoice_.allowances)
            if (auto value = amount(entry.amount))
                (entry.charge ? charges : allowances) += *value;

        if (lineTotal && !invoice_.lines.empty() && !sameMoney(*lineTotal, lineSum_))
            findings_.rule("BR-CO-10", "Suma valorilor nete ale liniilor (BT-106) trebuie sa fie "
                                       "egala cu suma valorilor BT-131");
        if ((allowanceTotal || allowances != 0) && !sameMoney(allowanceTotal.value_or(0), allowances))
            findings_.rule("BR-CO-11", "Suma deducerilor (BT-107) trebuie sa fie egala cu suma "
                                       "deducerilor la nivel de document (BT-92)");
        if ((chargeTotal || charges != 0) && !sameMoney(chargeTotal.value_or(0), charges))
            findings_.rule("BR-CO-12", "Suma taxelor suplimentare (BT-108) trebuie sa fie egala cu "
                                       "suma taxelor la nivel de document (BT-99)");
        if (lineTotal && exclusive &&
            !sameMoney(*exclusive, *lineTotal - allowanceTotal.value_or(0) + chargeTotal.value_or(0)))
            findings_.rule("BR-CO-13", "Totalul fara TVA (BT-109) trebuie sa fie egal cu BT-106 - "
                                       "BT-107 + BT-108");

        double subtotalVat = 0;
        for (const auto &subtotal : invoice_.taxSubtotals) {
            auto taxable = amount(subtotal.taxableAmount);
            auto tax = amount(subtotal.taxAmount);
            auto percent = amount(subtotal.percent);
            if (!taxable || !tax) {
                findings_.rule("BR-45", "Fiecare defalcare a TVA (BG-23) trebuie sa aiba baza "
                                        "impozabila (BT-116) si valoarea TVA (BT-117)");
                continue;
            }
            if (decimals(subtotal.taxableAmount) > 2)
                findings_.rule("BR-DEC-19", "Baza impozabila (BT-116) poate avea cel mult doua "
                                            "zecimale");
            if (decimals(subtotal.taxAmount) > 2)
                findings_.rule("BR-DEC-20", "Valoarea TVA pe categorie (BT-117) poate avea cel mult "
                                            "doua zecimale");
            subtotalVat += *tax;
            if (percent && !sameMoney(*tax, round2(*taxable * *percent / 100)))
                findings_.rule("BR-CO-17", "Valoarea TVA pe categoria " + subtotal.category + " " +
                                               subtotal.percent +
                                               "% (BT-117) trebuie sa fie egala cu BT-116 x BT-119 / "
                                               "100, rotunjita la doua zecimale");
        }
        if (invoice_.taxSubtotals.empty())
            findings_.rule("BR-CO-18", "O factura trebuie sa aiba cel putin o defalcare a TVA (BG-23)");
        else if (vat && !sameMoney(*vat, subtotalVat))
            findings_.rule("BR-CO-14", "Totalul TVA (BT-110) trebuie sa fie egal cu suma valorilor "
                                       "TVA pe categorii (BT-117)");
        if (exclusive && inclusive && !sameMoney(*inclusive, *exclusive + vat.value_or(0)))
            findings_.rule("BR-CO-15", "Totalul cu TVA (BT-112) trebuie sa fie egal cu BT-109 + "
                                       "BT-110");
        if (inclusive && payable &&
            !sameMoney(*payable, *inclusive - prepaid.value_or(0) + rounding.value_or(0)))
            findings_.rule("BR-CO-16", "Suma de plata (BT-115) trebuie sa fie egala cu BT-112 - "
                                       "BT-113 + BT-114");
    }

    const UblInvoice &invoice_;
    Findings findings_;
    double lineSum_ = 0;
};

} // namespace

bool InvoiceValidator::isRomanianCounty(std::string_view code)
{
    return std::find(counties.begin(), counties.end(), code) != counties.end();
}

std::vector<std::string> InvoiceValidator::validate(std::string_view xml)
{
    try {
        return validate(UblInvoice::parse(xml));
    } catch (const InvoiceFormatError &error) {
        return {std::string("E: validari globale SCHEMA eroare: Fisierul transmis nu este un XML "
                            "valid: ") +
                error.what()};
    }
}

std::vector<std::string> InvoiceValidator::validate(const UblInvoice &invoice)
{
    return Checker(invoice).run();
}

} // namespace tarvokin::sandbox
