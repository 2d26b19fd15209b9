#include "sandbox/invoice_validator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string_view>

#include "sandbox/invoice_format_error.h"

namespace tarvokin::sandbox {

namespace {

constexpr std::array<std::string_view, 42> counties = {
    "RO-AB", "RO-AG", "RO-AR", "RO-B",  "RO-BC", "RO-BH", "RO-BN", "RO-BR", "RO-BT", "RO-BV", "RO-BZ",
    "RO-CJ", "RO-CL", "RO-CS", "RO-CT", "RO-CV", "RO-DB", "RO-DJ", "RO-GJ", "RO-GL", "RO-GR", "RO-HD",
    "RO-HR", "RO-IF", "RO-IL", "RO-IS", "RO-MH", "RO-MM", "RO-MS", "RO-NT", "RO-OT", "RO-PH", "RO-SB",
    "RO-SJ", "RO-SM", "RO-SV", "RO-TL", "RO-TM", "RO-TR", "RO-VL", "RO-VN", "RO-VS"};

// The EN 16931 rules' own texts, as the European schematron (and so ANAF) reports them.
const std::map<std::string_view, std::string_view> standardRules = {
    {"BR-02", "An Invoice shall have an Invoice number (BT-1)."},
    {"BR-03", "An Invoice shall have an Invoice issue date (BT-2)."},
    {"BR-04", "An Invoice shall have an Invoice type code (BT-3)."},
    {"BR-05", "An Invoice shall have an Invoice currency code (BT-5)."},
    {"BR-06", "An Invoice shall contain the Seller name (BT-27)."},
    {"BR-07", "An Invoice shall contain the Buyer name (BT-44)."},
    {"BR-09", "The Seller postal address (BG-5) shall contain a Seller country code (BT-40)."},
    {"BR-11", "The Buyer postal address shall contain a Buyer country code (BT-55)."},
    {"BR-12", "An Invoice shall have the Sum of Invoice line net amount (BT-106)."},
    {"BR-13", "An Invoice shall have the Invoice total amount without VAT (BT-109)."},
    {"BR-14", "An Invoice shall have the Invoice total amount with VAT (BT-112)."},
    {"BR-15", "An Invoice shall have the Amount due for payment (BT-115)."},
    {"BR-16", "An Invoice shall have at least one Invoice line (BG-25)"},
    {"BR-24", "Each Invoice line (BG-25) shall have an Invoice line net amount (BT-131)."},
    {"BR-25", "Each Invoice line (BG-25) shall contain the Item name (BT-153)."},
    {"BR-45", "Each VAT breakdown (BG-23) shall have a VAT category taxable amount (BT-116)."},
    {"BR-46", "Each VAT breakdown (BG-23) shall have a VAT category tax amount (BT-117)."},
    {"BR-CO-10", "Sum of Invoice line net amount (BT-106) = Σ Invoice line net amount (BT-131)."},
    {"BR-CO-11", "Sum of allowances on document level (BT-107) = Σ Document level allowance "
                 "amount (BT-92)."},
    {"BR-CO-12", "Sum of charges on document level (BT-108) = Σ Document level charge amount "
                 "(BT-99)."},
    {"BR-CO-13", "Invoice total amount without VAT (BT-109) = Σ Invoice line net amount "
                 "(BT-131) - Sum of allowances on document level (BT-107) + Sum of charges on "
                 "document level (BT-108)."},
    {"BR-CO-14", "Invoice total VAT amount (BT-110) = Σ VAT category tax amount (BT-117)."},
    {"BR-CO-15", "Invoice total amount with VAT (BT-112) = Invoice total amount without VAT "
                 "(BT-109) + Invoice total VAT amount (BT-110)."},
    {"BR-CO-16", "Amount due for payment (BT-115) = Invoice total amount with VAT (BT-112) -Paid "
                 "amount (BT-113) +Rounding amount (BT-114)."},
    {"BR-CO-17", "VAT category tax amount (BT-117) = VAT category taxable amount (BT-116) x (VAT "
                 "category rate (BT-119) / 100), rounded to two decimals."},
    {"BR-CO-18", "An Invoice shall at least have one VAT breakdown group (BG-23)."},
    {"BR-CO-26", "In order for the buyer to automatically identify a supplier, the Seller "
                 "identifier (BT-29), the Seller legal registration identifier (BT-30) and/or the "
                 "Seller VAT identifier (BT-31) shall be present."},
    {"BR-DEC-09", "The allowed maximum number of decimals for the Sum of Invoice line net amount "
                  "(BT-106) is 2."},
    {"BR-DEC-10", "The allowed maximum number of decimals for the Sum of allowanced on document "
                  "level (BT-107) is 2."},
    {"BR-DEC-11", "The allowed maximum number of decimals for the Sum of charges on document level "
                  "(BT-108) is 2."},
    {"BR-DEC-12", "The allowed maximum number of decimals for the Invoice total amount without VAT "
                  "(BT-109) is 2."},
    {"BR-DEC-13", "The allowed maximum number of decimals for the Invoice total VAT amount (BT-110) "
                  "is 2."},
    {"BR-DEC-14", "The allowed maximum number of decimals for the Invoice total amount with VAT "
                  "(BT-112) is 2."},
    {"BR-DEC-16", "The allowed maximum number of decimals for the Paid amount (BT-113) is 2."},
    {"BR-DEC-17", "The allowed maximum number of decimals for the Rounding amount (BT-114) is 2."},
    {"BR-DEC-18", "The allowed maximum number of decimals for the Amount due for payment (BT-115) "
                  "is 2."},
    {"BR-DEC-19", "The allowed maximum number of decimals for the VAT category taxable amount "
                  "(BT-116) is 2."},
    {"BR-DEC-20", "The allowed maximum number of decimals for the VAT category tax amount (BT-117) "
                  "is 2."},
    {"BR-DEC-23", "The allowed maximum number of decimals for the Invoice line net amount (BT-131) "
                  "is 2."},
};

// Between the Romanian and the English text of a CIUS-RO rule, as the national rules write it.
constexpr const char *english = "\n\t\t\t\t\t\t\t#";

class Findings {
public:
    void rule(const std::string &id, const std::string &text)
    {
        list.push_back("E: validari globale SCHEMATRON eroare: [" + id + "]-" + text);
    }
    // A rule of EN 16931, with its own text.
    void standard(const char *id) { rule(id, std::string(standardRules.at(id))); }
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
            findings_.rule("BR-RO-001",
                           "Identificatorul specificatie (BT-24) trebuie sa corespunda sintactic cu "
                           "valoarea precizata in Specificatii tehnice și de utilizare a "
                           "elementelor de baza ale facturii electronice - RO_CIUS - și a "
                           "regulilor operationale specifice aplicabile la nivel national." +
                               std::string(english) +
                               "The customization identifier (BT-24) must syntactically match the "
                               "value that RO_CIUS, the technical and usage rules for the basic "
                               "elements of the electronic invoice, and the national operational "
                               "rules give(" +
                               InvoiceValidator::cius + ").");
        if (blank(invoice_.id))
            findings_.standard("BR-02");
        else if (std::none_of(invoice_.id.begin(), invoice_.id.end(),
                              [](unsigned char c) { return std::isdigit(c) != 0; }))
            findings_.rule("BR-RO-010",
                           "Numarul facturii (BT-1) trebuie sa includa cel putin un caracter "
                           "numeric (0—9).\t\t" +
                               std::string(english) +
                               "Invoice number (BT-1) must include at least one numeric character "
                               "(0-9).");
        if (invoice_.issueDate.size() != 10 || invoice_.issueDate[4] != '-' ||
            invoice_.issueDate[7] != '-')
            findings_.standard("BR-03");
        if (blank(invoice_.typeCode))
            findings_.standard("BR-04");
        else {
            static const std::array<std::string_view, 4> invoiceCodes = {"380", "384", "389", "751"};
            bool allowed = invoice_.isCreditNote()
                               ? invoice_.typeCode == "381"
                               : std::find(invoiceCodes.begin(), invoiceCodes.end(),
                                           invoice_.typeCode) != invoiceCodes.end();
            if (!allowed)
                findings_.rule(
                    "BR-RO-020",
                    "Codul tipului facturii (BT-3) trebuie sa fie unul dintre urmatoarele coduri din "
                    "lista de coduri UNTDID 1001: 380 (Factura), 389 (Autofactura), 384 (Factura "
                    "corectata), 381 (Nota de creditare), 751 (Factura — informatii în scopuri "
                    "contabile).\n\t\t\t#The invoice type code (BT-3) must be one of the following "
                    "codes in the UNTDID 1001 code list: 380 (Invoice), 389 (Self-invoice), 384 "
                    "(Corrected invoice), 381 (Credit note), 751 (Invoice - information for "
                    "accounting purposes).");
        }
        if (blank(invoice_.currency))
            findings_.standard("BR-05");
    }

    void party(const UblInvoice::Party &party, bool seller)
    {
        if (blank(party.displayName()))
            findings_.standard(seller ? "BR-06" : "BR-07");
        // CIUS-RO writes the rule family in the message: seller and buyer share one (BR-RO-081
        // and BR-RO-082 both report [BR-RO-080], and so on).
        const std::string country = seller ? "Vanzatorului (BT-40)" : "Cumparatorului (BT-55)";
        const std::string subdivision = seller ? "Vanzatorului (BT-39)" : "Cumparatorului (BT-54)";
        const std::string englishWho = seller ? "Seller" : "Buyer";
        const std::string englishCountry = seller ? "(BT-40)" : "(BT-55)";
        const std::string englishSubdivision = seller ? "(BT-39)" : "(BT-54)";
        if (blank(party.street))
            findings_.rule("BR-RO-080",
                           seller ? "Adresa Vanzatorului - Linia 1 (BT-35) trebuie furnizata." +
                                        std::string(english) +
                                        "Seller address line 1(BT-35) must be provided."
                                  : "Adresa Cumparatorului - Linia 1 (BT-50) trebuie furnizata." +
                                        std::string(english) +
                                        "Buyer address line 1(BT-50) must be provided.");
        if (blank(party.city))
            // The English of the buyer's rule names BT-37, as ANAF's does.
            findings_.rule("BR-RO-090",
                           seller ? "Localitatea Vanzatorului (BT-37) trebuie furnizata." +
                                        std::string(english) + "Seller city(BT-37) must be provided."
                                  : "Localitatea Cumparatorului (BT-52) trebuie furnizata." +
                                        std::string(english) + "Buyer city(BT-37) must be provided.");
        if (blank(party.country))
            findings_.standard(seller ? "BR-09" : "BR-11");
        if (party.country == "RO") {
            if (!InvoiceValidator::isRomanianCounty(party.county))
                findings_.rule(
                    "BR-RO-110",
                    "Daca Codul tarii " + country + " este RO, atunci Subdiviziunea tarii " +
                        subdivision +
                        " trebuie sa fie codificata folosind lista de coduri ISO 3166-2:RO (ex. "
                        "\"RO-B\" pentru Municipiul Bucuresti, \"RO-AB\" pentru judetul "
                        "Alba...).\n\t\t\t\t#If the " +
                        englishWho + "'s country Code " + englishCountry + " is RO, then the " +
                        englishWho + "'s country subdivision " + englishSubdivision +
                        " must be coded using the ISO 3166-2: RO code list (ex. \"RO-B\" for "
                        "Bucharest, \"RO-AB\" for Alba County...).");
            else if (party.county == "RO-B") {
                static const std::array<std::string_view, 6> sectors = {
                    "SECTOR1", "SECTOR2", "SECTOR3", "SECTOR4", "SECTOR5", "SECTOR6"};
                if (std::find(sectors.begin(), sectors.end(), party.city) == sectors.end())
                    findings_.rule(
                        "BR-RO-100",
                        "Daca Codul tarii " + country + " este RO si Subdiviziunea tarii " +
                            subdivision +
                            " este RO-B (corespunzator Municipiului Bucuresti), atunci Localitatea " +
                            (seller ? "Vanzatorului (BT-37)" : "Cumparatorului (BT-52)") +
                            " trebuie sa fie codificata folosind lista de coduri SECTOR-RO.\n\t\t"
                            "\t\t#If the " +
                            englishWho + "'s country Code " + englishCountry + " is RO and the " +
                            englishWho + "'s country subdivision " + englishSubdivision +
                            " is RO-B (corresponding to Bucharest Municipality), then the " +
                            englishWho + " city " + (seller ? "(BT-37)" : "(BT-52)") +
                            " must be coded using the code list SECTOR-RO(SECTOR1, SECTOR2, "
                            "SECTOR3, SECTOR4, SECTOR5, SECTOR6).");
            }
        }
        if (seller) {
            if (blank(party.vatId) && blank(party.legalId) && blank(party.partyId))
                findings_.standard("BR-CO-26");
        } else if (blank(party.vatId) && blank(party.legalId)) {
            findings_.rule("BR-RO-120",
                           "Identificatorul de înregistrare legala a Cumparatorului (BT-47) "
                           "si/sau Identificatorul de TVA al Cumparatorului (BT-48) trebuie sa fie "
                           "înscris." +
                               std::string(english) +
                               "The Buyer legal registration identifier (BT-47) and/or the Buyer "
                               "VAT identifier (BT-48) shall be present.");
        }
    }

    void lines()
    {
        if (invoice_.lines.empty())
            findings_.standard("BR-16");
        for (const auto &line : invoice_.lines) {
            if (blank(line.itemName))
                findings_.standard("BR-25");
            auto value = amount(line.amount);
            if (!value)
                findings_.standard("BR-24");
            else {
                lineSum_ += *value;
                if (decimals(line.amount) > 2)
                    findings_.standard("BR-DEC-23");
            }
        }
    }

    std::optional<double> total(const std::string &text, const char *rule, const char *decimalRule,
                                const std::string &name, bool required)
    {
        if (text.empty()) {
            if (required)
                findings_.standard(rule);
            return std::nullopt;
        }
        auto value = amount(text);
        if (!value) {
            findings_.schema("Valoarea '" + text + "' pentru " + name + " nu este un numar");
            return std::nullopt;
        }
        if (decimals(text) > 2)
            findings_.standard(decimalRule);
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
            findings_.standard("BR-CO-10");
        if ((allowanceTotal || allowances != 0) && !sameMoney(allowanceTotal.value_or(0), allowances))
            findings_.standard("BR-CO-11");
        if ((chargeTotal || charges != 0) && !sameMoney(chargeTotal.value_or(0), charges))
            findings_.standard("BR-CO-12");
        if (lineTotal && exclusive &&
            !sameMoney(*exclusive, *lineTotal - allowanceTotal.value_or(0) + chargeTotal.value_or(0)))
            findings_.standard("BR-CO-13");

        double subtotalVat = 0;
        for (const auto &subtotal : invoice_.taxSubtotals) {
            auto taxable = amount(subtotal.taxableAmount);
            auto tax = amount(subtotal.taxAmount);
            auto percent = amount(subtotal.percent);
            if (!taxable || !tax) {
                findings_.standard(taxable ? "BR-46" : "BR-45");
                continue;
            }
            if (decimals(subtotal.taxableAmount) > 2)
                findings_.standard("BR-DEC-19");
            if (decimals(subtotal.taxAmount) > 2)
                findings_.standard("BR-DEC-20");
            subtotalVat += *tax;
            if (percent && !sameMoney(*tax, round2(*taxable * *percent / 100)))
                findings_.standard("BR-CO-17");
        }
        if (invoice_.taxSubtotals.empty())
            findings_.standard("BR-CO-18");
        else if (vat && !sameMoney(*vat, subtotalVat))
            findings_.standard("BR-CO-14");
        if (exclusive && inclusive && !sameMoney(*inclusive, *exclusive + vat.value_or(0)))
            findings_.standard("BR-CO-15");
        if (inclusive && payable &&
            !sameMoney(*payable, *inclusive - prepaid.value_or(0) + rounding.value_or(0)))
            findings_.standard("BR-CO-16");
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
