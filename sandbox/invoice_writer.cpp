#include "sandbox/invoice_writer.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "sandbox/anaf_answers.h"
#include "sandbox/invoice_validator.h"

namespace tarvokin::sandbox {

namespace {

double round2(double value)
{
    return static_cast<double>(std::llround(value * 100)) / 100;
}

std::string money(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.2f", round2(value));
    return text;
}

std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string amount(const char *element, double value, const std::string &currency)
{
    return std::string("<cbc:") + element + " currencyID=\"" + currency + "\">" + money(value) +
           "</cbc:" + element + ">";
}

std::string party(const InvoiceWriter::Party &party, bool seller)
{
    std::string vatId = party.vatPayer ? "RO" + party.cif : party.cif;
    std::string xml = "<cac:Party>";
    xml += "<cac:PartyName><cbc:Name>" + AnafAnswers::xmlEscape(party.name) + "</cbc:Name></cac:PartyName>";
    xml += "<cac:PostalAddress><cbc:StreetName>" + AnafAnswers::xmlEscape(party.street) + "</cbc:StreetName>";
    xml += "<cbc:CityName>" + AnafAnswers::xmlEscape(party.city) + "</cbc:CityName>";
    xml += "<cbc:CountrySubentity>" + party.county + "</cbc:CountrySubentity>";
    xml += "<cac:Country><cbc:IdentificationCode>RO</cbc:IdentificationCode></cac:Country>";
    xml += "</cac:PostalAddress>";
    if (party.vatPayer || !seller)
        xml += "<cac:PartyTaxScheme><cbc:CompanyID>" + vatId +
               "</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
               "</cac:PartyTaxScheme>";
    xml += "<cac:PartyLegalEntity><cbc:RegistrationName>" + AnafAnswers::xmlEscape(party.name) +
           "</cbc:RegistrationName>";
    xml += "<cbc:CompanyID>" + (party.registration.empty() ? party.cif : party.registration) +
           "</cbc:CompanyID></cac:PartyLegalEntity>";
    xml += "</cac:Party>";
    return xml;
}

} // namespace

std::string InvoiceWriter::write(const Document &document)
{
    const std::string &currency = document.currency;
    std::map<double, double> taxable; // VAT percent -> base
    double lineTotal = 0;
    std::string lines;
    int lineNumber = 0;
    for (const auto &line : document.lines) {
        double net = round2(line.quantity * line.price);
        lineTotal += net;
        taxable[line.vatPercent] += net;
        lines += "<cac:InvoiceLine><cbc:ID>" + std::to_string(++lineNumber) + "</cbc:ID>";
        lines += "<cbc:InvoicedQuantity unitCode=\"" + line.unitCode + "\">" + number(line.quantity) +
                 "</cbc:InvoicedQuantity>";
        lines += amount("LineExtensionAmount", net, currency);
        lines += "<cac:Item><cbc:Name>" + AnafAnswers::xmlEscape(line.name) + "</cbc:Name>";
        lines += "<cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>" +
                 number(line.vatPercent) +
                 "</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                 "</cac:ClassifiedTaxCategory></cac:Item>";
        lines += "<cac:Price>" + amount("PriceAmount", line.price, currency) + "</cac:Price>";
        lines += "</cac:InvoiceLine>";
    }

    double vatTotal = 0;
    std::string subtotals;
    for (const auto &[percent, base] : taxable) {
        double vat = round2(base * percent / 100);
        vatTotal += vat;
        subtotals += "<cac:TaxSubtotal>" + amount("TaxableAmount", base, currency) +
                     amount("TaxAmount", vat, currency) +
                     "<cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>" + number(percent) +
                     "</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>"
                     "</cac:TaxCategory></cac:TaxSubtotal>";
    }

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
           "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">";
    xml += std::string("<cbc:CustomizationID>") + InvoiceValidator::cius + "</cbc:CustomizationID>";
    xml += "<cbc:ID>" + AnafAnswers::xmlEscape(document.number) + "</cbc:ID>";
    xml += "<cbc:IssueDate>" + document.issueDate + "</cbc:IssueDate>";
    if (!document.dueDate.empty())
        xml += "<cbc:DueDate>" + document.dueDate + "</cbc:DueDate>";
    xml += "<cbc:InvoiceTypeCode>" + document.typeCode + "</cbc:InvoiceTypeCode>";
    if (!document.note.empty())
        xml += "<cbc:Note>" + AnafAnswers::xmlEscape(document.note) + "</cbc:Note>";
    xml += "<cbc:DocumentCurrencyCode>" + currency + "</cbc:DocumentCurrencyCode>";
    xml += "<cac:AccountingSupplierParty>" + party(document.seller, true) +
           "</cac:AccountingSupplierParty>";
    xml += "<cac:AccountingCustomerParty>" + party(document.buyer, false) +
           "</cac:AccountingCustomerParty>";
    xml += "<cac:TaxTotal>" + amount("TaxAmount", vatTotal, currency) + subtotals + "</cac:TaxTotal>";
    xml += "<cac:LegalMonetaryTotal>" + amount("LineExtensionAmount", lineTotal, currency) +
           amount("TaxExclusiveAmount", lineTotal, currency) +
           amount("TaxInclusiveAmount", lineTotal + vatTotal, currency) +
           amount("PayableAmount", lineTotal + vatTotal, currency) + "</cac:LegalMonetaryTotal>";
    xml += lines;
    xml += "</Invoice>\n";
    return xml;
}

} // namespace tarvokin::sandbox
