#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sandbox/ubl_invoice.h"

namespace tarvokin::sandbox {

// A subset of the EN 16931 and CIUS-RO rules: the CustomizationID (BT-24), type codes, numbers,
// addresses and Romanian county codes, party identifiers, line and document totals, VAT breakdown
// and decimals. Each finding is written as ANAF writes it:
// "E: validari globale SCHEMATRON eroare: [BR-CO-15]-<the rule's text>" (schema-level faults say
// SCHEMA); a CIUS-RO rule names its family ([BR-RO-080] for BR-RO-081 and BR-RO-082) and gives its
// Romanian text, a line break and "#" and its English one.
class InvoiceValidator {
public:
    static constexpr const char *cius =
        "urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1";

    // Findings for an XML text; a text that is not well-formed XML gives one finding.
    static std::vector<std::string> validate(std::string_view xml);
    static std::vector<std::string> validate(const UblInvoice &invoice);
    static bool isRomanianCounty(std::string_view code);
};

} // namespace tarvokin::sandbox
