#include "sandbox/efactura_service.h"

#include <pugixml.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/efactura_service_internal.h"
#include "sandbox/invoice_format_error.h"
#include "sandbox/invoice_validator.h"
#include "sandbox/romanian_cif.h"
#include "sandbox/sax_parse_error.h"
#include "sandbox/ubl_invoice.h"

namespace tarvokin::sandbox {

namespace {

Answer uploadAnswer(const std::string &attributes, const std::string &error)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<header xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" dateResponse=\"" +
                      BucharestClock::compact(BucharestClock::now()) + "\" " + attributes;
    if (error.empty())
        xml += "/>\n";
    else
        xml += "><Errors errorMessage=\"" + AnafAnswers::xmlEscape(error) + "\"/></header>\n";
    return Answer::xml(200, xml);
}

Answer uploadRefused(const std::string &error)
{
    return uploadAnswer("ExecutionStatus=\"1\"", error);
}

// ANAF names the self-billing flag "autofacturare" here, though the parameter is "autofactura".
std::string mustBeDa(const std::string &flag)
{
    return "Daca parametrul " + flag + " trebuie completat, valoarea acceptata este DA";
}

// The root element and namespace each upload standard wants.
struct Declared {
    const char *standard;
    DeclaredRoot root;
};

const Declared declaredDocuments[] = {
    {"UBL", {"Invoice", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"}},
    {"CN", {"CreditNote", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"}},
    {"CII",
     {"CrossIndustryInvoice", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"}},
    {"RASP", {"header", "mfp:anaf:dgti:spv:reqMesaj:v1"}},
};

// The root `standard` wants; nullptr for a standard the upload does not take.
const DeclaredRoot *declaredRoot(const std::string &standard)
{
    for (const auto &declared : declaredDocuments)
        if (standard == declared.standard)
            return &declared.root;
    return nullptr;
}

// The schema error ANAF's upload gives for a body that is no document whose root is `root`, or
// nothing when it is one; `into` receives the parsed body.
std::optional<std::string> notOfStandard(const std::string &body, const DeclaredRoot &root,
                                         pugi::xml_document &into)
{
    if (auto error = saxParseError(body, std::span(&root, 1), into))
        return "Fisierul transmis nu este valid. " + *error;
    return std::nullopt;
}

} // namespace

Answer EfacturaService::upload(const RequestRecord &request, const Caller &caller,
                               const std::string &environment, bool b2c)
{
    auto standard = request.param("standard");
    auto cif = request.param("cif");
    if (!standard || !cif)
        return AnafAnswers::badRequest("Parametrii standard si cif sunt obligatorii");
    if (request.body.empty())
        return AnafAnswers::badRequest("Trebuie sa aveti atasat in request un fisier de tip xml");
    const DeclaredRoot *root = declaredRoot(*standard);
    if (!root)
        return uploadRefused("Valorile acceptate pentru parametrul standard sunt UBL, CN, CII sau RASP");
    if (!AnafAnswers::isWholeNumber(*cif))
        return uploadRefused("CIF introdus= " + *cif + " nu este un numar");
    if (!caller.mayActFor(*cif))
        return uploadRefused(noRights(*cif));
    auto external = request.param("extern");
    auto selfBilled = request.param("autofactura");
    if (external && *external != "DA")
        return uploadRefused(mustBeDa("extern"));
    if (selfBilled && *selfBilled != "DA")
        return uploadRefused(mustBeDa("autofacturare"));
    if (request.body.size() > options_.uploadLimitBytes)
        return uploadRefused("Marime fisier transmis mai mare de " +
                             megabytes(options_.uploadLimitBytes) + " MB.");
    pugi::xml_document document;
    if (auto schemaError = notOfStandard(request.body, *root, document))
        return uploadRefused(*schemaError);

    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    EfacturaUpload upload;
    upload.environment = environment;
    upload.cif = *cif;
    upload.standard = *standard;
    upload.businessToConsumer = b2c;
    upload.external = external.has_value();
    upload.selfBilled = selfBilled.has_value();
    upload.uploadedMillis = now;
    upload.xml = request.body;
    upload.verdict = "ok";
    if (*standard == "RASP") {
        const int limit = state_.limits().buyerMessagesPerCif;
        if (!state_.admitToday("rasp " + environment + " " + *cif, limit, now))
            return uploadRefused("S-au incarcat deja " + std::to_string(limit) +
                                 " de mesaje de tip RASP pentru cui=" + *cif + " in cursul zilei");
        upload.answeredIndex = document.document_element().attribute("index_incarcare").value();
        // The buyer's message goes to whoever uploaded the invoice it answers.
        if (AnafAnswers::isWholeNumber(upload.answeredIndex))
            if (auto invoice = state_.upload(environment, std::stoull(upload.answeredIndex)))
                upload.partnerCif = invoice->cif;
    } else if (*standard != "CII") {
        // CII documents are taken as they come: the rules below read UBL only.
        document.reset(); // the invoice's rules read the text afresh
        UblInvoice invoice;
        try {
            invoice = UblInvoice::parse(request.body);
        } catch (const InvoiceFormatError &error) {
            return uploadRefused(std::string("Fisierul transmis nu este valid. ") + error.what());
        }
        upload.buyerCif = RomanianCif::digitsOf(
            invoice.buyer.vatId.empty() ? invoice.buyer.legalId : invoice.buyer.vatId);
        upload.sellerCif = RomanianCif::digitsOf(
            invoice.seller.vatId.empty() ? invoice.seller.legalId : invoice.seller.vatId);
        upload.invoiceNumber = invoice.id;
        upload.issueDate = invoice.issueDate;
        upload.errors = InvoiceValidator::validate(invoice);
        upload.verdict = upload.errors.empty() ? "ok" : "nok";
        // A consumer or a foreign buyer has no SPV to receive the invoice in.
        if (!b2c && !upload.external)
            upload.partnerCif = upload.selfBilled ? upload.sellerCif : upload.buyerCif;
    }
    EfacturaUpload recorded = state_.recordUpload(upload);
    return uploadAnswer("ExecutionStatus=\"0\" index_incarcare=\"" +
                            std::to_string(recorded.index) + "\"",
                        {});
}

} // namespace tarvokin::sandbox
