#pragma once
// The SPV download against the sandbox's scripted answers: list pages, message archives and what the
// run asked for, logged and stored.

#include "anaf_workbench_fixture.h"

#include "sandbox/zip_writer.h"

#include <nlohmann/json.hpp>

namespace workbench_test {

using tarvokin::sandbox::Answer;
using tarvokin::sandbox::Role;

inline const char *const listPath = "/prod/FCTEL/rest/listaMesajePaginatieFactura";
inline const char *const downloadPath = "/prod/FCTEL/rest/descarcare";

// A received invoice as a supplier writes it.
inline const std::string supplierInvoice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\""
    " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
    " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">"
    "<cbc:ID>F-77</cbc:ID><cbc:IssueDate>2026-03-20</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"
    "<cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>"
    "<cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Furnizor Test SRL"
    "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>"
    "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>Demo Agro"
    "</cbc:RegistrationName></cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>"
    "<cac:TaxTotal><cbc:TaxAmount currencyID=\"RON\">19.00</cbc:TaxAmount></cac:TaxTotal>"
    "<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID=\"RON\">119.00</cbc:TaxInclusiveAmount>"
    "<cbc:PayableAmount currencyID=\"RON\">119.00</cbc:PayableAmount></cac:LegalMonetaryTotal></Invoice>";

struct Message {
    std::string id, index, tip;
};

inline nlohmann::json page(const std::vector<Message> &messages, const nlohmann::json &total)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Message &m : messages)
        list.push_back({{"data_creare", "202603201000"},
                        {"cif", "12345674"},
                        {"id_solicitare", m.index},
                        {"detalii", "Factura cu id_incarcare=" + m.index},
                        {"tip", m.tip},
                        {"id", m.id}});
    return {{"mesaje", list}, {"numar_total_pagini", total}, {"numar_total_inregistrari", messages.size()},
            {"serial", "1234AA456"}, {"cui", "12345674"}, {"titlu", "Lista Mesaje"}};
}

inline Answer archive(const std::string &index, const std::string &xml = supplierInvoice)
{
    tarvokin::sandbox::ZipWriter writer;
    writer.add(index + ".xml", xml);
    writer.add("semnatura_" + index + ".xml", "<Signature/>");
    return Answer::text(200, writer.finish(), "application/zip");
}

class SpvDownload : public AnafWorkbenchFixture {
protected:
    void SetUp() override
    {
        AnafWorkbenchFixture::SetUp();
        box->script().always(Role::Time, "GET", "/api/Time/current/zone",
                             Answer::json(200, {{"dateTime", "2026-03-29T14:05:07.5"}}));
    }

    void listPage(const nlohmann::json &body) { box->script().enqueue(Role::Api, "GET", listPath, Answer::json(200, body)); }
    void download(Answer answer) { box->script().enqueue(Role::Api, "GET", downloadPath, std::move(answer)); }

    // The log without the date-time before " - Incepe", " - pagina N" and " - Gata".
    QStringList lines() const
    {
        QStringList out;
        for (QString line : logLines()) {
            const int dash = line.indexOf(" - ");
            if (dash > 0 && (line.endsWith(" - Incepe") || line.endsWith(" - Gata") || line.contains(" - pagina ")))
                line = line.mid(dash);
            out.push_back(line);
        }
        return out;
    }

    std::vector<std::string> pagesAsked() const
    {
        std::vector<std::string> pages;
        for (const std::string &query : queriesTo(listPath))
            pages.push_back(query.substr(query.rfind('=') + 1));
        return pages;
    }

    std::size_t downloadsAsked() const { return box->script().countRequests("/descarcare"); }

    std::vector<std::string> stored() { return values("select msg_id from anaf_e_fact_msg_toate order by msg_id", "msg_id"); }
};

} // namespace workbench_test
