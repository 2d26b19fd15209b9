#include "sandbox/efactura_service.h"

#include <regex>

#include <nlohmann/json.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/invoice_format_error.h"
#include "sandbox/invoice_pdf.h"
#include "sandbox/invoice_validator.h"
#include "sandbox/romanian_cif.h"
#include "sandbox/spv_archive.h"
#include "sandbox/ubl_invoice.h"

namespace tarvokin::sandbox {

namespace {

using nlohmann::json;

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

std::string noRights(const std::string &cif)
{
    return "Nu aveti drept in SPV pentru CIF=" + cif;
}

Answer listError(const std::string &message)
{
    return Answer::json(200, {{"eroare", message}, {"titlu", "Lista Mesaje"}});
}

Answer downloadError(const std::string &message)
{
    return Answer::json(200, {{"eroare", message}, {"titlu", "Descarcare mesaj"}});
}

Answer validationAnswer(const std::vector<std::string> &findings)
{
    if (findings.empty())
        return Answer::json(200, {{"stare", "ok"}, {"trace_id", AnafAnswers::traceId()}});
    json messages = json::array();
    for (const auto &finding : findings)
        messages.push_back({{"message", finding}});
    return Answer::json(200, {{"stare", "nok"},
                              {"Messages", messages},
                              {"trace_id", AnafAnswers::traceId()}});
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

// ANAF's list filter: E errors, T sent, P received, R buyer messages.
bool passesFilter(const SpvMessage &message, const std::optional<std::string> &filter)
{
    if (!filter || filter->empty())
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
    : state_(state), options_(options)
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

    if (operation == "validare" && hasStandard && post && !noValidation && prod)
        return validate(request, standard);
    if (operation == "transformare" && hasStandard && post && (noValidation || !publicHost) && prod)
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
    if (!standard)
        return AnafAnswers::badRequest("Parametrul standard este obligatoriu");
    if (!cif)
        return AnafAnswers::badRequest("Parametrul cif este obligatoriu");
    if (*standard != "UBL" && *standard != "CN" && *standard != "CII" && *standard != "RASP")
        return uploadRefused("Valorile acceptate pentru parametrul standard sunt UBL, CN, CII sau RASP");
    if (!AnafAnswers::isWholeNumber(*cif))
        return uploadRefused("CIF introdus= " + *cif + " nu este un numar");
    if (!caller.mayActFor(*cif))
        return uploadRefused(noRights(*cif));
    auto external = request.param("extern");
    auto selfBilled = request.param("autofactura");
    if ((external && *external != "DA") || (selfBilled && *selfBilled != "DA"))
        return uploadRefused("Valorile acceptate pentru parametrii extern si autofactura sunt DA");
    if (request.body.size() > options_.uploadLimitBytes)
        return uploadRefused("Marime fisier transmis mai mare de " +
                             megabytes(options_.uploadLimitBytes) + " MB.");

    UblInvoice invoice;
    try {
        invoice = UblInvoice::parse(request.body);
    } catch (const InvoiceFormatError &error) {
        return uploadRefused(std::string("Fisierul transmis nu este valid. ") + error.what());
    }

    EfacturaUpload upload;
    upload.environment = environment;
    upload.cif = *cif;
    upload.standard = *standard;
    upload.businessToConsumer = b2c;
    upload.external = external.has_value();
    upload.selfBilled = selfBilled.has_value();
    upload.uploadedMillis = BucharestClock::unixMillis(BucharestClock::now());
    upload.xml = request.body;
    upload.buyerCif = RomanianCif::digitsOf(invoice.buyer.vatId.empty() ? invoice.buyer.legalId
                                                                        : invoice.buyer.vatId);
    if (*standard == "RASP")
        upload.verdict = "ok";
    else if (!invoice.isInvoice() && !invoice.isCreditNote())
        upload.verdict = "XML cu erori nepreluat de sistem";
    else {
        upload.errors = InvoiceValidator::validate(invoice);
        upload.verdict = upload.errors.empty() ? "ok" : "nok";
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
    std::string stare = state_.stateOf(*upload, now);
    std::string attributes = "stare=\"" + stare + "\"";
    if ((stare == "ok" || stare == "nok") && upload->messageId != 0)
        attributes += " id_descarcare=\"" + std::to_string(upload->messageId) + "\"";
    return stateAnswer(attributes);
}

Answer EfacturaService::listPage(const RequestRecord &request, const Caller &caller,
                                 const std::string &environment)
{
    for (const char *name : {"startTime", "endTime", "cif", "pagina"})
        if (!request.param(name))
            return AnafAnswers::badRequest(std::string("Parametrul ") + name +
                                           " este obligatoriu");
    const std::string start = *request.param("startTime");
    const std::string end = *request.param("endTime");
    const std::string cif = *request.param("cif");
    const std::string page = *request.param("pagina");
    if (!AnafAnswers::isWholeNumber(start))
        return listError("startTime = " + start + " nu este un numar intreg");
    if (!AnafAnswers::isWholeNumber(end))
        return listError("endTime = " + end + " nu este un numar intreg");
    if (!AnafAnswers::isWholeNumber(cif))
        return listError("CIF introdus= " + cif + " nu este un numar");
    if (!AnafAnswers::isWholeNumber(page) || std::stoll(page) < 1)
        return listError("Pagina introdusa= " + page + " nu este un numar intreg pozitiv");

    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    const std::int64_t startMillis = std::stoll(start);
    const std::int64_t endMillis = std::stoll(end);
    const std::int64_t sixtyDays = 60LL * 24 * 3600 * 1000;
    if (startMillis < now - sixtyDays)
        return listError("startTime = " +
                         BucharestClock::dayFirst(BucharestClock::fromUnixMillis(startMillis)) +
                         " nu poate fi mai vechi de 60 de zile fata de momentul requestului");
    if (endMillis < startMillis)
        return listError("endTime = " +
                         BucharestClock::dayFirst(BucharestClock::fromUnixMillis(endMillis)) +
                         " nu poate fi mai mic decat startTime = " +
                         BucharestClock::dayFirst(BucharestClock::fromUnixMillis(startMillis)));
    if (!caller.mayActFor(cif))
        return listError(noRights(cif));

    auto filter = request.param("filtru");
    std::vector<SpvMessage> selected;
    for (auto &message : state_.messages(environment, now))
        if (message.cif == cif && message.createdMillis >= startMillis &&
            message.createdMillis <= endMillis && passesFilter(message, filter))
            selected.push_back(std::move(message));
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
                 {"titlu", "Lista Mesaje disponibile din intervalul " +
                               BucharestClock::dayFirst(BucharestClock::fromUnixMillis(startMillis)) +
                               " - " +
                               BucharestClock::dayFirst(BucharestClock::fromUnixMillis(endMillis))}};
    return Answer::json(200, body);
}

Answer EfacturaService::listDays(const RequestRecord &request, const Caller &caller,
                                 const std::string &environment)
{
    auto days = request.param("zile");
    auto cif = request.param("cif");
    if (!days)
        return AnafAnswers::badRequest("Parametrul zile este obligatoriu");
    if (!cif)
        return AnafAnswers::badRequest("Parametrul cif este obligatoriu");
    if (!AnafAnswers::isWholeNumber(*days))
        return listError("Numarul de zile introdus= " + *days + " nu este un numar intreg");
    if (std::stoll(*days) < 1 || std::stoll(*days) > 60)
        return listError("Numarul de zile introdus este mai mare de 60");
    if (!AnafAnswers::isWholeNumber(*cif))
        return listError("CIF introdus= " + *cif + " nu este un numar");
    if (!caller.mayActFor(*cif))
        return listError(noRights(*cif));
    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    const std::int64_t from = now - std::stoll(*days) * 24 * 3600 * 1000;
    json messages = json::array();
    for (const auto &message : state_.messages(environment, now))
        if (message.cif == *cif && message.createdMillis >= from &&
            passesFilter(message, request.param("filtru")))
            messages.push_back(messageJson(message));
    if (messages.empty())
        return listError("Nu exista mesaje in ultimele " + *days + " zile");
    return Answer::json(200, {{"mesaje", messages},
                              {"serial", "1234AA456"},
                              {"cui", *cif},
                              {"titlu", "Lista Mesaje disponibile din ultimele " + *days + " zile"}});
}

Answer EfacturaService::download(const RequestRecord &request, const Caller &caller,
                                 const std::string &environment)
{
    auto id = request.param("id");
    if (!id)
        return AnafAnswers::badRequest("Parametrul id este obligatoriu");
    if (!AnafAnswers::isWholeNumber(*id))
        return downloadError("Id descarcare introdus= " + *id + " nu este un numar intreg");
    auto message = state_.message(environment, std::stoull(*id),
                                  BucharestClock::unixMillis(BucharestClock::now()));
    if (!message)
        return downloadError("Pentru id=" + *id + " nu exista inregistrata nici o factura");
    if (!caller.mayActFor(message->cif))
        return downloadError("Nu aveti dreptul sa descarcati acesta factura");
    Answer answer = Answer::text(200, SpvArchive::build(message->requestIndex, message->xml),
                                 "application/zip");
    answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + *id + ".zip\"");
    return answer;
}

Answer EfacturaService::validate(const RequestRecord &request, const std::string &standard)
{
    if (standard != "FACT1" && standard != "FCN")
        return validationAnswer({"Valorile acceptate pentru standard sunt FACT1 sau FCN"});
    if (request.body.size() > options_.validationLimitBytes)
        return validationAnswer({"Marime fisier transmis mai mare de " +
                                 megabytes(options_.validationLimitBytes) + " MB."});
    return validationAnswer(InvoiceValidator::validate(request.body));
}

Answer EfacturaService::transform(const RequestRecord &request, const std::string &standard,
                                  bool noValidation)
{
    if (standard != "FACT1" && standard != "FCN")
        return validationAnswer({"Valorile acceptate pentru standard sunt FACT1 sau FCN"});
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
