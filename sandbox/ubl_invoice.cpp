/*
 * Reads a UBL invoice or credit note from XML text into a UblInvoice made only of strings, using
 * pugixml. Small helpers match elements by local name, ignoring any prefix, and walk
 * slash-separated paths of such names. A missing step yields a null node, and a null node reads as
 * empty text, so absent elements never throw. parse loads the document and records the root's
 * local name and namespace. It then reads the header, both parties, document allowances, tax
 * totals, monetary totals and lines, switching to credit-note element names when the root is
 * CreditNote. Only malformed XML or a missing root throws InvoiceFormatError.
 */
#include "sandbox/ubl_invoice.h"

#include <cstring>

#include <pugixml.hpp>

#include "sandbox/invoice_format_error.h"

namespace tarvokin::sandbox {

namespace {

// Strips a namespace prefix, so "cbc:ID" gives "ID" and "ID" stays "ID"; the view points into the
// node's name and lives as long as the document.
std::string_view localName(const pugi::xml_node &node)
{
    std::string_view name = node.name();
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child with that local name, or a null node when none matches; text and
// comment children are skipped.
pugi::xml_node child(const pugi::xml_node &parent, std::string_view name)
{
    for (pugi::xml_node node : parent.children())
        if (node.type() == pugi::node_element && localName(node) == name)
            return node;
    return {};
}

// Collects every element child with that local name, in document order.
std::vector<pugi::xml_node> children(const pugi::xml_node &parent, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node node : parent.children())
        if (node.type() == pugi::node_element && localName(node) == name)
            found.push_back(node);
    return found;
}

// Follows a path of local names separated by '/'.
pugi::xml_node at(pugi::xml_node node, std::string_view path)
{
    // A null node ends the walk early, so any missing step makes the whole path null.
    while (node && !path.empty()) {
        auto slash = path.find('/');
        node = child(node, path.substr(0, slash));
        // For "PostalAddress/Country/IdentificationCode" the first pass takes "PostalAddress" and
        // leaves "Country/IdentificationCode"; the last segment has no slash, so it is taken whole
        // and the path empties.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return node;
}

std::string text(const pugi::xml_node &node, std::string_view path)
{
    pugi::xml_node found = at(node, path);
    // An element whose content is only child elements reads as empty, since text() looks at its
    // own text.
    return found ? std::string(found.text().get()) : std::string();
}

// Also accepts a null party node, and every field is then empty.
UblInvoice::Party readParty(const pugi::xml_node &party)
{
    UblInvoice::Party result;
    result.name = text(party, "PartyName/Name");
    result.registrationName = text(party, "PartyLegalEntity/RegistrationName");
    result.vatId = text(party, "PartyTaxScheme/CompanyID");
    result.legalId = text(party, "PartyLegalEntity/CompanyID");
    result.partyId = text(party, "PartyIdentification/ID");
    result.street = text(party, "PostalAddress/StreetName");
    result.city = text(party, "PostalAddress/CityName");
    result.county = text(party, "PostalAddress/CountrySubentity");
    result.postalZone = text(party, "PostalAddress/PostalZone");
    result.country = text(party, "PostalAddress/Country/IdentificationCode");
    return result;
}

} // namespace

std::string UblInvoice::Party::displayName() const
{
    // Prefers the legal registration name, falls back to the trade name, and is empty when both
    // are.
    return registrationName.empty() ? name : registrationName;
}

bool UblInvoice::isInvoice() const
{
    return rootName == "Invoice";
}

bool UblInvoice::isCreditNote() const
{
    return rootName == "CreditNote";
}

UblInvoice UblInvoice::parse(std::string_view xml)
{
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    // The error carries pugixml's description and the byte offset where parsing stopped.
    if (!parsed)
        throw InvoiceFormatError(std::string(parsed.description()) + " (offset " +
                                 std::to_string(parsed.offset) + ")");
    pugi::xml_node root = document.document_element();
    if (!root)
        throw InvoiceFormatError("no root element");

    UblInvoice invoice;
    invoice.rootName = std::string(localName(root));
    std::string_view rootTag = root.name();
    auto colon = rootTag.find(':');
    // The namespace is taken from the declaration on the root that matches its prefix: for
    // "ubl:Invoice" the attribute xmlns:ubl, for "Invoice" the default xmlns. When the root has no
    // such attribute, namespaceUri is empty.
    std::string namespaceAttribute =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(rootTag.substr(0, colon));
    invoice.namespaceUri = root.attribute(namespaceAttribute.c_str()).value();

    // Only a CreditNote root switches element names; any other root, including an unknown one, is
    // read with invoice names.
    bool credit = invoice.isCreditNote();
    invoice.customizationId = text(root, "CustomizationID");
    invoice.id = text(root, "ID");
    invoice.issueDate = text(root, "IssueDate");
    invoice.dueDate = text(root, "DueDate");
    invoice.typeCode = text(root, credit ? "CreditNoteTypeCode" : "InvoiceTypeCode");
    invoice.currency = text(root, "DocumentCurrencyCode");
    for (const auto &note : children(root, "Note"))
        invoice.notes.emplace_back(note.text().get());
    invoice.seller = readParty(at(root, "AccountingSupplierParty/Party"));
    invoice.buyer = readParty(at(root, "AccountingCustomerParty/Party"));

    // Counts as a charge only when ChargeIndicator is exactly "true"; "1" or " true" reads as an
    // allowance.
    for (const auto &allowance : children(root, "AllowanceCharge"))
        invoice.allowances.push_back(
            {text(allowance, "ChargeIndicator") == "true", text(allowance, "Amount")});

    for (const auto &taxTotal : children(root, "TaxTotal")) {
        auto subtotals = children(taxTotal, "TaxSubtotal");
        // The first TaxTotal always sets taxTotal; a later one with subtotals overwrites it and
        // appends its subtotals. For example, with a subtotal-less TaxTotal of 95.00 first and one
        // with subtotals of 19.00 next, taxTotal ends as 19.00; in the reverse order the 95.00 one
        // is skipped.
        if (subtotals.empty() && !invoice.taxTotal.empty())
            continue; // the VAT total in accounting currency, when it differs
        invoice.taxTotal = text(taxTotal, "TaxAmount");
        for (const auto &subtotal : subtotals)
            invoice.taxSubtotals.push_back({text(subtotal, "TaxableAmount"),
                                            text(subtotal, "TaxAmount"),
                                            text(subtotal, "TaxCategory/ID"),
                                            text(subtotal, "TaxCategory/Percent")});
    }

    // A missing LegalMonetaryTotal gives a null node, so all eight amounts read as empty.
    pugi::xml_node totals = child(root, "LegalMonetaryTotal");
    invoice.lineExtensionAmount = text(totals, "LineExtensionAmount");
    invoice.taxExclusiveAmount = text(totals, "TaxExclusiveAmount");
    invoice.taxInclusiveAmount = text(totals, "TaxInclusiveAmount");
    invoice.allowanceTotalAmount = text(totals, "AllowanceTotalAmount");
    invoice.chargeTotalAmount = text(totals, "ChargeTotalAmount");
    invoice.prepaidAmount = text(totals, "PrepaidAmount");
    invoice.payableRoundingAmount = text(totals, "PayableRoundingAmount");
    invoice.payableAmount = text(totals, "PayableAmount");

    for (const auto &line : children(root, credit ? "CreditNoteLine" : "InvoiceLine")) {
        Line result;
        result.id = text(line, "ID");
        pugi::xml_node quantity = child(line, credit ? "CreditedQuantity" : "InvoicedQuantity");
        // A missing quantity element gives an empty quantity and unit code, because a null node
        // reads as empty.
        result.quantity = quantity.text().get();
        result.unitCode = quantity.attribute("unitCode").value();
        result.amount = text(line, "LineExtensionAmount");
        result.itemName = text(line, "Item/Name");
        result.price = text(line, "Price/PriceAmount");
        result.vatCategory = text(line, "Item/ClassifiedTaxCategory/ID");
        result.vatPercent = text(line, "Item/ClassifiedTaxCategory/Percent");
        invoice.lines.push_back(result);
    }
    return invoice;
}

} // namespace tarvokin::sandbox
