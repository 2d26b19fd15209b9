#include "sandbox/etransport_service.h"

#include <regex>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

namespace {

using nlohmann::json;

const std::regex uploadRoute(R"(^/(prod|test)/ETRANSPORT/ws/v1/upload/([^/]+)/([^/]*)/([^/]+)$)");
const std::regex stateRoute(R"(^/(prod|test)/ETRANSPORT/ws/v1/stareMesaj/([^/]*)$)");
const std::regex listRoute(R"(^/(prod|test)/ETRANSPORT/ws/v1/lista/([^/]*)/([^/]*)$)");

std::string localName(const pugi::xml_node &node)
{
    std::string name = node.name();
    auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

json refused(const std::vector<std::string> &errors)
{
    json list = json::array();
    for (const auto &error : errors)
        list.push_back({{"errorMessage", error}});
    return {{"dateResponse", BucharestClock::compact(BucharestClock::now())},
            {"ExecutionStatus", 1},
            {"Errors", list},
            {"trace_id", AnafAnswers::traceId()}};
}

} // namespace

EtransportService::EtransportService(RealisticState &state) : state_(state) {}

std::optional<Answer> EtransportService::handle(const RequestRecord &request)
{
    std::smatch match;
    if (request.method == "POST" && std::regex_match(request.path, match, uploadRoute)) {
        if (match[2] != "ETRANSP" || match[4] != "2")
            return Answer::json(200, refused({"Valorile acceptate pentru standard si versiune sunt "
                                              "ETRANSP si 2"}));
        return upload(request, match[1], match[3]);
    }
    if (request.method == "GET" && std::regex_match(request.path, match, stateRoute))
        return state(match[1], match[2]);
    if (request.method == "GET" && std::regex_match(request.path, match, listRoute))
        return list(match[1], match[2], match[3]);
    return std::nullopt;
}

Answer EtransportService::upload(const RequestRecord &request, const std::string &environment,
                                 const std::string &cif)
{
    if (!AnafAnswers::isWholeNumber(cif))
        return Answer::json(200, refused({"CIF introdus= " + cif + " nu este un numar"}));
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(request.body.data(), request.body.size());
    if (!parsed)
        return Answer::json(200, refused({std::string("Fisierul transmis nu este valid. ") +
                                          parsed.description()}));
    pugi::xml_node root = document.document_element();
    if (localName(root) != "eTransport")
        return Answer::json(200, refused({"Elementul radacina trebuie sa fie eTransport"}));

    TransportUpload upload;
    upload.environment = environment;
    upload.cif = cif;
    upload.declarantReference = root.attribute("refDeclarant").value();
    upload.uploadedMillis = BucharestClock::unixMillis(BucharestClock::now());
    std::string referencedUit;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string name = localName(child);
        if (name == "notificare") {
            upload.action = "notificare";
            for (pugi::xml_node inner : child.children())
                if (localName(inner) == "corectie") {
                    upload.action = "corectie";
                    referencedUit = inner.attribute("uit").value();
                }
        } else if (name == "stergere" || name == "confirmare" || name == "modifVehicul") {
            upload.action = name;
            referencedUit = child.attribute("uit").value();
        }
    }
    if (upload.action.empty())
        return Answer::json(200, refused({"Declaratia nu contine notificare, stergere, confirmare "
                                          "sau modifVehicul"}));

    std::string declarant = root.attribute("codDeclarant").value();
    if (!declarant.empty() && declarant != cif)
        upload.errors.push_back("Codul declarantului " + declarant +
                                " nu corespunde cu CIF-ul din cerere " + cif);
    if (upload.action == "notificare") {
        upload.uit = state_.nextUit();
    } else {
        upload.uit = referencedUit;
        bool known = false;
        for (const auto &earlier : state_.transports(environment, cif))
            known = known || earlier.uit == referencedUit;
        if (!known)
            upload.errors.push_back("UIT-ul " + referencedUit + " nu exista sau nu apartine CIF-ului " +
                                    cif);
    }
    upload.verdict = upload.errors.empty() ? "ok" : "nok";
    TransportUpload recorded = state_.recordTransport(upload);

    json body = {{"dateResponse", BucharestClock::compact(BucharestClock::now())},
                 {"ExecutionStatus", 0},
                 {"index_incarcare", recorded.index}};
    if (recorded.action == "notificare")
        body["UIT"] = recorded.uit;
    if (!recorded.declarantReference.empty())
        body["ref_declarant"] = recorded.declarantReference;
    body["trace_id"] = AnafAnswers::traceId();
    return Answer::json(200, body);
}

Answer EtransportService::state(const std::string &environment, const std::string &index)
{
    if (!AnafAnswers::isWholeNumber(index))
        return Answer::json(200, refused({"Indexul de incarcare " + index + " nu este un numar"}));
    auto upload = state_.transport(environment, std::stoull(index));
    if (!upload)
        return Answer::json(200, refused({"Nu exista niciun raspuns pentru indexul " + index}));
    std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    json body = {{"dateResponse", BucharestClock::compact(BucharestClock::now())},
                 {"ExecutionStatus", 0}};
    if (!state_.processed(upload->uploadedMillis, now)) {
        body["stare"] = "in prelucrare";
    } else {
        body["stare"] = upload->verdict;
        if (upload->verdict == "nok") {
            json errors = json::array();
            for (const auto &error : upload->errors)
                errors.push_back({{"errorMessage", error}});
            body["Errors"] = errors;
        }
    }
    body["trace_id"] = AnafAnswers::traceId();
    return Answer::json(200, body);
}

Answer EtransportService::list(const std::string &environment, const std::string &days,
                               const std::string &cif)
{
    if (!AnafAnswers::isWholeNumber(days) || std::stoll(days) < 1 || std::stoll(days) > 60)
        return Answer::json(200, refused({"Numarul de zile " + days +
                                          " trebuie sa fie un numar intreg intre 1 si 60"}));
    if (!AnafAnswers::isWholeNumber(cif))
        return Answer::json(200, refused({"CIF introdus= " + cif + " nu este un numar"}));
    std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    std::int64_t from = now - std::stoll(days) * 24 * 3600 * 1000;
    json messages = json::array();
    for (const auto &upload : state_.transports(environment, cif)) {
        if (upload.uploadedMillis < from || !state_.processed(upload.uploadedMillis, now))
            continue;
        messages.push_back(
            {{"uit", upload.uit},
             {"cod_decl", upload.cif},
             {"ref_decl", upload.declarantReference},
             {"sursa", "ws"},
             {"id_incarcare", std::to_string(upload.index)},
             {"data_creare",
              BucharestClock::compact(BucharestClock::fromUnixMillis(upload.uploadedMillis))},
             {"tip_op", upload.action},
             {"stare", upload.verdict}});
    }
    if (messages.empty())
        return Answer::json(200, refused({"Nu exista mesaje in ultimele " + days + " zile"}));
    return Answer::json(200, {{"mesaje", messages},
                              {"dateResponse", BucharestClock::compact(BucharestClock::now())},
                              {"ExecutionStatus", 0},
                              {"trace_id", AnafAnswers::traceId()}});
}

} // namespace tarvokin::sandbox
