#include "sandbox/efactura_service.h"

#include <nlohmann/json.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/efactura_service_internal.h"
#include "sandbox/invoice_format_error.h"
#include "sandbox/invoice_pdf.h"
#include "sandbox/invoice_validator.h"
#include "sandbox/ubl_invoice.h"

namespace tarvokin::sandbox {

namespace {

using json = nlohmann::ordered_json;

const char *const badStandard = "Valorile acceptate pentru parametrul standard sunt FACT1 si FCN";

Answer validationAnswer(const std::vector<std::string> &findings)
{
    if (findings.empty())
        return AnafAnswers::json(200, {{"stare", "ok"}, {"trace_id", AnafAnswers::traceId()}});
    json messages = json::array();
    for (const auto &finding : findings)
        messages.push_back({{"message", finding}});
    return AnafAnswers::json(200, {{"stare", "nok"},
                                   {"Messages", messages},
                                   {"trace_id", AnafAnswers::traceId()}});
}

} // namespace

Answer EfacturaService::validate(const RequestRecord &request, const std::string &standard)
{
    if (standard != "FACT1" && standard != "FCN")
        return validationAnswer({badStandard});
    if (request.body.size() > options_.validationLimitBytes)
        return validationAnswer({"Marime fisier transmis mai mare de " +
                                 megabytes(options_.validationLimitBytes) + " MB."});
    return validationAnswer(InvoiceValidator::validate(request.body));
}

Answer EfacturaService::transform(const RequestRecord &request, const std::string &standard,
                                  bool noValidation)
{
    if (standard != "FACT1" && standard != "FCN")
        return validationAnswer({badStandard});
    if (request.body.size() > options_.validationLimitBytes)
        return validationAnswer({"Marime fisier transmis mai mare de " +
                                 megabytes(options_.validationLimitBytes) + " MB."});
    UblInvoice invoice;
    try {
        invoice = UblInvoice::parse(request.body);
    } catch (const InvoiceFormatError &error) {
        return validationAnswer({std::string("E: validari globale SCHEMA eroare: Fisierul transmis "
                                             "nu este un XML valid: ") +
                                 error.what()});
    }
    std::vector<std::string> findings = InvoiceValidator::validate(invoice);
    // Without validation only a document that is no invoice at all is refused.
    if (noValidation && (invoice.isInvoice() || invoice.isCreditNote()))
        findings.clear();
    if (!findings.empty())
        return validationAnswer(findings);
    Answer answer = Answer::text(200, InvoicePdf::render(invoice), "application/pdf");
    answer.headers.emplace_back("Content-Disposition",
                                "attachment; filename=\"" + invoice.id + ".pdf\"");
    return answer;
}

} // namespace tarvokin::sandbox
