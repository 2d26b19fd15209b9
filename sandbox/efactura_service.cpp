#include "sandbox/efactura_service.h"

#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/invoice_format_error.h"
#include "sandbox/invoice_pdf.h"
#include "sandbox/invoice_validator.h"
#include "sandbox/romanian_cif.h"
#include "sandbox/sax_parse_error.h"
#include "sandbox/spv_archive.h"
#include "sandbox/ubl_invoice.h"

namespace tarvokin::sandbox {

namespace {

using json = nlohmann::ordered_json;

constexpr std::int64_t dayMillis = 24LL * 3600 * 1000;

const std::regex route(R"(^/(prod|test)/FCTEL/rest/([A-Za-z0-9]+)(?:/([^/]*))?(/DA)?$)");

std::string megabytes(std::size_t bytes)
{
    return std::to_string(bytes / (1024 * 1024));
}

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

Answer stateAnswer(const std::string &attributes, const std::string &error = {})
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\"" +
                      (attributes.empty() ? std::string() : " " + attributes);
    if (error.empty())
        xml += "/>\n";
    else
        xml += "><Errors errorMessage=\"" + AnafAnswers::xmlEscape(error) + "\"/></header>\n";
    return Answer::xml(200, xml);
}

// ANAF names the self-billing flag "autofacturare" here, though the parameter is "autofactura".
std::string mustBeDa(const std::string &flag)
{
    return "Daca parametrul " + flag + " trebuie completat, valoarea acceptata este DA";
}

// The paged list's refusal of a parameter that is no number.
std::string notAcceptedNumber(const std::string &named)
{
    return named + " nu este un numar sau nu are o valoare acceptata de sistem";
}

const char *const badFilter = "Valorile acceptate pentru parametrul filtru sunt E, T, P sau R";

std::string noRights(const std::string &cif)
{
    return "Nu aveti drept in SPV pentru CIF=" + cif;
}

Answer listError(const std::string &message)
{
    return AnafAnswers::json(200, {{"eroare", message}, {"titlu", "Lista Mesaje"}});
}

Answer downloadError(const std::string &message)
{
    return AnafAnswers::json(200, {{"eroare", message}, {"titlu", "Descarcare mesaj"}});
}

std::string dailyLimitOfLists(int limit)
{
    return "S-au facut deja " + std::to_string(limit) +
           " interogari de lista mesaje de catre utilizator in cursul zilei";
}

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

// The schema error ANAF's upload gives for a body that is no document of the declared standard,
// or nothing when it is one.
std::optional<std::string> notOfStandard(const std::string &body, const std::string &standard)
{
    std::vector<DeclaredRoot> roots;
    for (const auto &declared : declaredDocuments)
        if (standard == declared.standard)
            roots.push_back(declared.root);
    if (auto error = saxParseError(body, roots))
        return "Fisierul transmis nu este valid. " + *error;
    return std::nullopt;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

json messageJson(const SpvMessage &message)
{
    return {{"data_creare",
             BucharestClock::compact(BucharestClock::fromUnixMillis(message.createdMillis))},
            {"cif", message.cif},
            {"id_solicitare", message.requestIndex},
            {"detalii", message.details},
            {"tip", message.type},
            {"id", std::to_string(message.id)}};
}

bool validFilter(const std::optional<std::string> &filter)
{
    return !filter || *filter == "E" || *filter == "T" || *filter == "P" || *filter == "R";
}

// ANAF's list filter: E errors, T sent, P received, R buyer messages (sent and received).
bool passesFilter(const SpvMessage &message, const std::optional<std::string> &filter)
{
    if (!filter)
        return true;
    if (*filter == "E")
        return message.type == "ERORI FACTURA";
    if (*filter == "T")
        return message.type == "FACTURA TRIMISA";
    if (*filter == "P")
        return message.type == "FACTURA PRIMITA";
    if (*filter == "R")
        return message.type.rfind("MESAJ CUMPARATOR", 0) == 0;
    return false;
}

} // namespace

EfacturaService::EfacturaService(RealisticState &state, const Options &options)
    : state_(state), options_(options),
      signingCertificate_(SpvArchive::certificateOf(readFile(options.stateFolder / "ca.crt")))
{
}

std::optional<Answer> EfacturaService::handle(const RequestRecord &request, const Caller *caller)
{
    const bool publicHost = caller == nullptr;
    std::smatch match;
    if (!std::regex_match(request.path, match, route))
        return std::nullopt;
    const std::string environment = match[1];
    const std::string operation = match[2];
    const bool hasStandard = match[3].matched;
    const std::string standard = match[3];
    const bool noValidation = match[4].matched;
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";

    const bool prod = environment == "prod";

    const bool validation = operation == "validare" || operation == "transformare";
    // Without a standard no service of the validation application matches the path.
    if (validation && !hasStandard && prod)
        return AnafAnswers::applicationNotFound(request.path);
    if (operation == "validare" && hasStandard && post && !noValidation && prod)
        return validate(request, standard);
    if (operation == "transformare" && hasStandard && post && prod)
        return transform(request, standard, noValidation);
    if (publicHost || hasStandard || noValidation)
        return std::nullopt;
    if ((operation == "upload" || operation == "uploadb2c") && post)
        return upload(request, *caller, environment, operation == "uploadb2c");
    if (operation == "stareMesaj" && get)
        return state(request, *caller, environment);
    if (operation == "listaMesajePaginatieFactura" && get)
        return listPage(request, *caller, environment);
    if (operation == "listaMesajeFactura" && get)
        return listDays(request, *caller, environment);
    if (operation == "descarcare" && get)
        return download(request, *caller, environment);
    return std::nullopt;
}

Answer EfacturaService::upload(const RequestRecord &request, const Caller &caller,
                               const std::string &environment, bool b2c)
{
    auto standard = request.param("standard");
    auto cif = request.param("cif");
    if (!standard || !cif)
        return AnafAnswers::badRequest("Parametrii standard si cif sunt obligatorii");
    if (request.body.empty())
        return AnafAnswers::badRequest("Trebuie sa aveti atasat in request un fisier de tip xml");
    if (*standard != "UBL" && *standard != "CN" && *standard != "CII" && *standard != "RASP")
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
    if (auto schemaError = notOfStandard(request.body, *standard))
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
        pugi::xml_document document;
        document.load_buffer(request.body.data(), request.body.size());
        upload.answeredIndex = document.document_element().attribute("index_incarcare").value();
        // The buyer's message goes to whoever uploaded the invoice it answers.
        if (AnafAnswers::isWholeNumber(upload.answeredIndex))
            if (auto invoice = state_.upload(environment, std::stoull(upload.answeredIndex)))
                upload.partnerCif = invoice->cif;
    } else if (*standard != "CII") {
        // CII documents are taken as they come: the rules below read UBL only.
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

Answer EfacturaService::state(const RequestRecord &request, const Caller &caller,
                              const std::string &environment)
{
    auto index = request.param("id_incarcare");
    if (!index)
        return AnafAnswers::badRequest("Parametrul id_incarcare este obligatoriu");
    if (!AnafAnswers::isWholeNumber(*index))
        return stateAnswer({}, "Id_incarcare introdus= " + *index + " nu este un numar intreg");
    auto upload = state_.upload(environment, std::stoull(*index));
    if (!upload)
        return stateAnswer({}, "Nu exista factura cu id_incarcare= " + *index);
    if (!caller.mayActFor(upload->cif))
        return stateAnswer({}, "Nu aveti dreptul de inteorgare pentru id_incarcare= " + *index);
    std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    const int limit = state_.limits().stateQueriesPerUpload;
    if (!state_.admitToday("stare " + environment + " " + *index, limit, now))
        return stateAnswer({}, "S-au facut deja " + std::to_string(limit) +
                                   " descarcari de mesaj in cursul zilei");
    std::string stare = state_.stateOf(*upload, now);
    std::string attributes = "stare=\"" + stare + "\"";
    if ((stare == "ok" || stare == "nok") && upload->messageId != 0)
        attributes += " id_descarcare=\"" + std::to_string(upload->messageId) + "\"";
    return stateAnswer(attributes);
}

std::vector<SpvMessage> EfacturaService::listed(const std::string &environment,
                                                const std::string &cif,
                                                const std::optional<std::string> &filter,
                                                std::int64_t fromMillis, std::int64_t toMillis,
                                                std::int64_t nowMillis) const
{
    // A message shows in the lists only once ANAF has indexed it.
    const std::int64_t delay = state_.limits().listingDelay.count();
    std::vector<SpvMessage> selected;
    for (auto &message : state_.messages(environment, nowMillis))
        if (message.cif == cif && message.createdMillis >= fromMillis &&
            message.createdMillis <= toMillis && message.createdMillis + delay <= nowMillis &&
            passesFilter(message, filter))
            selected.push_back(std::move(message));
    return selected;
}

Answer EfacturaService::listPage(const RequestRecord &request, const Caller &caller,
                                 const std::string &environment)
{
    for (const char *name : {"startTime", "endTime", "cif", "pagina"})
        if (!request.param(name))
            return AnafAnswers::badRequest(
                "Parametrii startTime, endTime, cif si pagina sunt obligatorii");
    const std::string start = *request.param("startTime");
    const std::string end = *request.param("endTime");
    const std::string cif = *request.param("cif");
    const std::string page = *request.param("pagina");
    const auto filter = request.param("filtru");
    if (!AnafAnswers::isWholeNumber(cif))
        return listError(notAcceptedNumber("CIF introdus= " + cif));
    if (!AnafAnswers::isWholeNumber(start))
        return listError(notAcceptedNumber("startTime = " + start));
    if (!AnafAnswers::isWholeNumber(end))
        return listError(notAcceptedNumber("endTime = " + end));
    if (!AnafAnswers::isWholeNumber(page) || std::stoll(page) < 1)
        return listError(notAcceptedNumber("pagina = " + page));
    if (!validFilter(filter))
        return listError(badFilter);

    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    const std::int64_t startMillis = std::stoll(start);
    const std::int64_t endMillis = std::stoll(end);
    auto moment = [](std::int64_t millis) {
        return BucharestClock::dayFirst(BucharestClock::fromUnixMillis(millis));
    };
    if (startMillis < now - 60 * dayMillis)
        return listError("startTime = " + moment(startMillis) +
                         " nu poate fi mai vechi de 60 de zile fata de momentul requestului");
    if (endMillis <= startMillis)
        return listError("endTime = " + moment(endMillis) + " nu poate fi <= startTime = " +
                         moment(startMillis));
    if (endMillis > now)
        return listError("endTime = " + moment(endMillis) +
                         " nu poate in viitor fata de momentul requestului");
    if (!caller.mayActFor(cif))
        return listError(noRights(cif));
    const int limit = state_.limits().pagedListQueriesPerCif;
    if (!state_.admitToday("paged " + environment + " " + cif, limit, now))
        return listError(dailyLimitOfLists(limit));

    std::vector<SpvMessage> selected = listed(environment, cif, filter, startMillis, endMillis, now);
    if (selected.empty())
        return listError("Nu exista mesaje in intervalul selectat");

    const long long pageSize = options_.pageSize > 0 ? options_.pageSize : 500;
    const long long total = static_cast<long long>(selected.size());
    const long long pages = (total + pageSize - 1) / pageSize;
    const long long index = std::stoll(page);
    if (index > pages)
        return listError("Pagina solicitata " + page +
                         " este mai mare decat numarul toatal de pagini " + std::to_string(pages));

    json messages = json::array();
    for (long long i = (index - 1) * pageSize; i < std::min(total, index * pageSize); ++i)
        messages.push_back(messageJson(selected[static_cast<std::size_t>(i)]));
    json body = {{"mesaje", messages},
                 {"numar_inregistrari_in_pagina", messages.size()},
                 {"numar_total_inregistrari_per_pagina", pageSize},
                 {"numar_total_inregistrari", total},
                 {"numar_total_pagini", pages},
                 {"index_pagina_curenta", index},
                 {"serial", "1234AA456"},
                 {"cui", cif},
                 {"titlu", "Lista Mesaje disponibile din intervalul " + moment(startMillis) +
                               " - " + moment(endMillis)}};
    return AnafAnswers::json(200, body);
}

Answer EfacturaService::listDays(const RequestRecord &request, const Caller &caller,
                                 const std::string &environment)
{
    auto days = request.param("zile");
    auto cif = request.param("cif");
    const auto filter = request.param("filtru");
    if (!days || !cif)
        return AnafAnswers::badRequest("Parametrii zile si cif sunt obligatorii");
    if (!AnafAnswers::isWholeNumber(*days))
        return listError("Numarul de zile introdus= " + *days + " nu este un numar intreg");
    if (std::stoll(*days) < 1 || std::stoll(*days) > 60)
        return listError("Numarul de zile trebuie sa fie intre 1 si 60");
    if (!AnafAnswers::isWholeNumber(*cif))
        return listError("CIF introdus= " + *cif + " nu este un numar");
    if (!validFilter(filter))
        return listError(badFilter);
    if (!caller.mayActFor(*cif))
        return listError(noRights(*cif));
    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    const int limit = state_.limits().listQueriesPerCif;
    if (!state_.admitToday("days " + environment + " " + *cif, limit, now))
        return listError(dailyLimitOfLists(limit));

    std::vector<SpvMessage> selected =
        listed(environment, *cif, filter, now - std::stoll(*days) * dayMillis, now, now);
    if (selected.empty())
        return listError("Nu exista mesaje in ultimele " + *days + " zile");
    const int cap = state_.limits().listMessagesCap;
    if (cap > 0 && selected.size() > static_cast<std::size_t>(cap))
        return listError("Lista de mesaje este mai mare decat numarul de " + std::to_string(cap) +
                         " elemente permise in pagina. Folositi endpoint-ul cu paginatie.");
    json messages = json::array();
    for (const auto &message : selected)
        messages.push_back(messageJson(message));
    return AnafAnswers::json(200, {{"mesaje", messages},
                                   {"serial", "1234AA456"},
                                   {"cui", *cif},
                                   {"titlu", "Lista Mesaje disponibile din ultimele " + *days +
                                                 " zile"}});
}

Answer EfacturaService::download(const RequestRecord &request, const Caller &caller,
                                 const std::string &environment)
{
    auto id = request.param("id");
    if (!id)
        return AnafAnswers::badRequest("Parametrul id este obligatoriu");
    if (!AnafAnswers::isWholeNumber(*id))
        return downloadError("Id descarcare introdus= " + *id + " nu este un numar intreg");
    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    auto message = state_.message(environment, std::stoull(*id), now);
    if (!message)
        return downloadError("Pentru id=" + *id + " nu exista inregistrata nici o factura");
    if (!caller.mayActFor(message->cif))
        return downloadError("Nu aveti dreptul sa descarcati acesta factura");
    const EfacturaLimits limits = state_.limits();
    if (now - message->createdMillis > limits.downloadAvailability.count())
        return AnafAnswers::json(200, {{"eroare", "Fisierul nu mai poate fi descarcat pentru ca a "
                                                  "trecut perioada de 60 de zile in care este "
                                                  "disponibil"}});
    if (!state_.admitToday("descarcare " + environment + " " + *id, limits.downloadsPerMessage, now))
        return downloadError("S-au facut deja " + std::to_string(limits.downloadsPerMessage) +
                             " descarcari la mesajul cu id_descarcare=" + *id +
                             " in cursul zilei");
    Answer answer = Answer::text(
        200, SpvArchive::build(message->requestIndex, message->xml, signingCertificate_),
        "application/zip");
    answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + *id + ".zip\"");
    return answer;
}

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
