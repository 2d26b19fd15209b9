#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvokin::sandbox {

// The parts of a UBL 2.1 Invoice or CreditNote that the validation rules and the PDF rendering
// read. Amounts and quantities stay as written, so that rules can judge their form.
// Elements are matched by local name; a missing element reads as empty text.
class UblInvoice {
public:
    struct Party {
        std::string name;             // PartyName/Name
        std::string registrationName; // PartyLegalEntity/RegistrationName
        std::string vatId;            // PartyTaxScheme/CompanyID
        std::string legalId;          // PartyLegalEntity/CompanyID
        std::string partyId;          // PartyIdentification/ID
        std::string street;
        std::string city;
        std::string county; // CountrySubentity, e.g. "RO-CJ"
        std::string postalZone;
        std::string country;
        std::string displayName() const;
    };
    struct Line {
        std::string id;
        std::string quantity;
        std::string unitCode;
        std::string amount; // LineExtensionAmount
        std::string itemName;
        std::string price;
        std::string vatCategory;
        std::string vatPercent;
    };
    struct TaxSubtotal {
        std::string taxableAmount;
        std::string taxAmount;
        std::string category;
        std::string percent;
    };
    struct Allowance {
        bool charge = false;
        std::string amount;
    };

    // Throws InvoiceFormatError when the text is not well-formed XML; any root element is accepted.
    static UblInvoice parse(std::string_view xml);

    std::string rootName;  // local name of the root: "Invoice", "CreditNote" or anything else
    std::string namespaceUri;
    bool isInvoice() const;
    bool isCreditNote() const;

    std::string customizationId;
    std::string id;
    std::string issueDate;
    std::string dueDate;
    std::string typeCode; // InvoiceTypeCode or CreditNoteTypeCode
    std::string currency;
    std::vector<std::string> notes;
    Party seller;
    Party buyer;
    std::vector<Line> lines;
    std::vector<Allowance> allowances; // document level
    std::string taxTotal;              // TaxAmount of the TaxTotal that has subtotals
    std::vector<TaxSubtotal> taxSubtotals;
    std::string lineExtensionAmount;
    std::string taxExclusiveAmount;
    std::string taxInclusiveAmount;
    std::string allowanceTotalAmount;
    std::string chargeTotalAmount;
    std::string prepaidAmount;
    std::string payableRoundingAmount;
    std::string payableAmount;
};

} // namespace tarvokin::sandbox
