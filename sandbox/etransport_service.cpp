#include "sandbox/etransport_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/sax_parse_error.h"

namespace tarvokin::sandbox {

namespace {

// ANAF's e-Transport answers keep their members in a fixed order.
using ordered = nlohmann::ordered_json;

const DeclaredRoot declarationRoot[] = {{"eTransport", "mfp:anaf:dgti:eTransport:declaratie:v2"}};

const std::regex uploadRoute(R"(^/(prod|test)/ETRANSPORT/ws/v1/upload/([^/]+)/([^/]+)/([^/]+)$)");
// An empty index or day count matches no route: 404, as ANAF's gateway answers.
const std::regex stateRoute(R"(^/(prod|test)/ETRANSPORT/ws/v1/stareMesaj/([^/]+)$)");
const std::regex listRoute(R"(^/(prod|test)/ETRANSPORT/ws/v1/lista/([^/]+)/([^/]+)$)");

Answer jsonAnswer(const ordered &body)
{
    return Answer::text(200, body.dump(), "application/json");
}

std::string now12()
{
    return BucharestClock::compact(BucharestClock::now());
}

Answer refused(const std::vector<std::string> &errors)
{
    ordered list = ordered::array();
    for (const auto &error : errors)
        list.push_back({{"errorMessage", error}});
    // "Errors" leads in a refusal, unlike in a refused declaration's state.
    return jsonAnswer({{"Errors", list},
                       {"dateResponse", now12()},
                       {"ExecutionStatus", 1},
                       {"trace_id", AnafAnswers::traceId()}});
}

Answer refused(const std::string &error)
{
    return refused(std::vector<std::string>{error});
}

std::string localName(const pugi::xml_node &node)
{
    std::string name = node.name();
    auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node &parent, const std::string &name)
{
    for (pugi::xml_node node : parent.children())
        if (node.type() == pugi::node_element && localName(node) == name)
            return node;
    return {};
}

// "yyyyMMddHHmmss" in Bucharest time, as the list's data_creare.
std::string compactSeconds(std::int64_t unixMillis)
{
    using namespace std::chrono;
    auto local = BucharestClock::local(BucharestClock::fromUnixMillis(unixMillis));
    auto day = floor<days>(local);
    year_month_day date(day);
    hh_mm_ss time(floor<seconds>(local - day));
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string listType(const std::string &action)
{
    if (action == "corectie")
        return "COR";
    if (action == "stergere")
        return "DEL";
    if (action == "confirmare")
        return "CON";
    if (action == "modifVehicul")
        return "MVH";
    return "NOT";
}

// A JSON number when the text is one, else the text.
ordered numberOrText(const std::string &text)
{
    if (AnafAnswers::isWholeNumber(text))
        return std::stoll(text);
    return text;
}

// Amounts of the goods as the list totals them, to the hundredth.
ordered hundredths(double amount)
{
    return std::round(amount * 100) / 100;
}

// The count of the goods lines and their total net weight, gross weight and value.
void addGoodsTotals(ordered &item, const pugi::xml_node &notification)
{
    long long lines = 0;
    double net = 0, gross = 0, value = 0;
    for (pugi::xml_node goods : notification.children()) {
        if (goods.type() != pugi::node_element || localName(goods) != "bunuriTransportate")
            continue;
        ++lines;
        net += goods.attribute("greutateNeta").as_double();
        gross += goods.attribute("greutateBruta").as_double();
        value += goods.attribute("valoareLeiFaraTva").as_double();
    }
    item["nr_linii"] = lines;
    item["gr_tot_neta"] = hundredths(net);
    item["gr_tot_bruta"] = hundredths(gross);
    item["val_tot"] = hundredths(value);
}

// One record of the list, with the partner, transport and goods fields a notification declares.
ordered listItem(const TransportUpload &upload)
{
    bool ok = upload.verdict == "ok";
    ordered item = {{"tip", listType(upload.action)}, {"stare", ok ? "OK" : "ERR"}};
    if (ok)
        item["uit"] = upload.uit;
    item["cod_decl"] = numberOrText(upload.cif);
    item["ref_decl"] = upload.declarantReference;
    item["post_avarie"] = "N";
    item["sursa"] = "A";
    item["id_incarcare"] = upload.index;
    item["data_creare"] = compactSeconds(upload.uploadedMillis);
    // A declaration is never changed in place: each change is a record of its own.
    item["data_modif"] = item["data_creare"];

    pugi::xml_document document;
    document.load_buffer(upload.declaration.data(), upload.declaration.size());
    pugi::xml_node notification = child(document.document_element(), "notificare");
    if (notification) {
        item["tip_op"] = numberOrText(notification.attribute("codTipOperatiune").value());
        pugi::xml_node transport = child(notification, "dateTransport");
        std::string date = transport.attribute("dataTransport").value();
        date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
        item["data_transp"] = date;
        pugi::xml_node partner = child(notification, "partenerComercial");
        item["pc_tara"] = partner.attribute("codTara").value();
        item["pc_cod"] = partner.attribute("cod").value();
        item["pc_den"] = partner.attribute("denumire").value();
        item["tr_tara"] = transport.attribute("codTaraOrgTransport").value();
        item["tr_cod"] = transport.attribute("codOrgTransport").value();
        item["tr_den"] = transport.attribute("denumireOrgTransport").value();
        item["nr_veh"] = transport.attribute("nrVehicul").value();
        for (const char *trailer : {"nrRemorca1", "nrRemorca2"}) {
            pugi::xml_attribute value = transport.attribute(trailer);
            item[trailer == std::string("nrRemorca1") ? "nr_rem1" : "nr_rem2"] =
                value ? ordered(value.value()) : ordered(nullptr);
        }
        addGoodsTotals(item, notification);
    }
    if (!ok) {
        ordered messages = ordered::array();
        for (const auto &error : upload.errors)
            messages.push_back({{"tip", "ERR"}, {"mesaj", error}});
        item["mesaje"] = messages;
    }
    return item;
}

} // namespace

EtransportService::EtransportService(RealisticState &state) : state_(state) {}

std::optional<Answer> EtransportService::handle(const RequestRecord &request, const Rights &rights)
{
    std::smatch match;
    if (request.method == "POST" && std::regex_match(request.path, match, uploadRoute)) {
        if (match[2] != "ETRANSP")
            return refused("Valoarea acceptata pentru parametrul standard este ETRANSP");
        if (match[4] != "2")
            return refused("Valoarea acceptata pentru parametrul versiune este 2");
        return upload(request, match[1], match[3], rights);
    }
    if (request.method == "GET" && std::regex_match(request.path, match, stateRoute))
        return state(match[1], match[2], rights);
    if (request.method == "GET" && std::regex_match(request.path, match, listRoute))
        return list(match[1], match[2], match[3], rights);
    return std::nullopt;
}

Answer EtransportService::upload(const RequestRecord &request, const std::string &environment,
                                 const std::string &cif, const Rights &rights)
{
    if (!AnafAnswers::isWholeNumber(cif))
        return refused("CIF introdus= " + cif + " nu este un numar");
    if (!rights(cif))
        return refused("Nu aveti drept in SPV pentru CIF=" + cif);
    pugi::xml_document document;
    if (auto schemaError = saxParseError(request.body, declarationRoot, document))
        return refused(*schemaError);
    pugi::xml_node root = document.document_element();

    TransportUpload upload;
    upload.environment = environment;
    upload.cif = cif;
    upload.declarantReference = root.attribute("refDeclarant").value();
    upload.uploadedMillis = BucharestClock::unixMillis(BucharestClock::now());
    upload.declaration = request.body;
    std::string referencedUit;
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element)
            continue;
        std::string name = localName(node);
        if (name == "notificare") {
            upload.action = "notificare";
            if (pugi::xml_node correction = child(node, "corectie")) {
                upload.action = "corectie";
                referencedUit = correction.attribute("uit").value();
            }
        } else if (name == "stergere" || name == "confirmare" || name == "modifVehicul") {
            upload.action = name;
            referencedUit = node.attribute("uit").value();
        }
    }
    if (upload.action.empty())
        return refused("Declaratia nu contine notificare, stergere, confirmare sau modifVehicul");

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
            known = known || (earlier.uit == referencedUit && earlier.verdict == "ok");
        if (!known)
            upload.errors.push_back("UIT-ul " + referencedUit +
                                    " nu exista sau nu apartine CIF-ului " + cif);
    }
    upload.verdict = upload.errors.empty() ? "ok" : "nok";
    TransportUpload recorded = state_.recordTransport(upload);

    ordered body = {{"dateResponse", now12()},
                    {"ExecutionStatus", 0},
                    {"index_incarcare", recorded.index}};
    if (recorded.action == "notificare")
        body["UIT"] = recorded.uit;
    body["trace_id"] = AnafAnswers::traceId();
    body["ref_declarant"] = recorded.declarantReference;
    body["atentie"] = uitWarning;
    return jsonAnswer(body);
}

Answer EtransportService::state(const std::string &environment, const std::string &index,
                                const Rights &rights)
{
    if (!AnafAnswers::isWholeNumber(index))
        return refused("Id_incarcare introdus= " + index + " nu este un numar intreg");
    auto upload = state_.transport(environment, std::stoull(index));
    if (!upload)
        return refused("Nu exista declaratia de transport cu id_incarcare= " + index);
    if (!rights(upload->cif))
        return refused("Nu aveti dreptul de inteorgare pentru id_incarcare= " + index);
    std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    if (!state_.processed(upload->uploadedMillis, now))
        return jsonAnswer({{"stare", "in prelucrare"},
                           {"dateResponse", now12()},
                           {"ExecutionStatus", 0},
                           {"trace_id", AnafAnswers::traceId()}});
    if (upload->verdict == "ok")
        return jsonAnswer({{"stare", "ok"},
                           {"dateResponse", now12()},
                           {"ExecutionStatus", 0},
                           {"trace_id", AnafAnswers::traceId()}});
    ordered errors = ordered::array();
    for (const auto &error : upload->errors)
        errors.push_back({{"errorMessage", error}});
    return jsonAnswer({{"stare", "nok"},
                       {"dateResponse", now12()},
                       {"ExecutionStatus", 1},
                       {"Errors", errors},
                       {"trace_id", AnafAnswers::traceId()}});
}

Answer EtransportService::list(const std::string &environment, const std::string &days,
                               const std::string &cif, const Rights &rights)
{
    if (!AnafAnswers::isWholeNumber(days))
        return refused("Numarul de zile introdus= " + days + " nu este un numar intreg");
    if (std::stoll(days) < 1 || std::stoll(days) > 60)
        return refused("Numarul de zile trebuie sa fie intre 1 si 60");
    if (!AnafAnswers::isWholeNumber(cif))
        return refused("CIF introdus= " + cif + " nu este un numar");
    if (!rights(cif))
        return refused("Nu aveti drept in SPV pentru CIF=" + cif);
    std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    std::int64_t from = now - std::stoll(days) * 24 * 3600 * 1000;
    ordered messages = ordered::array();
    for (const auto &upload : state_.transports(environment, cif))
        if (upload.uploadedMillis >= from && state_.processed(upload.uploadedMillis, now))
            messages.push_back(listItem(upload));
    if (messages.empty())
        return refused("Nu exista mesaje in ultimele " + days + " zile");
    return jsonAnswer({{"mesaje", messages},
                       {"serial", "ETR" + cif},
                       {"cui", cif},
                       {"titlu", "Lista Mesaje disponibile din ultimele " + days + " zile"},
                       {"dateResponse", now12()},
                       {"ExecutionStatus", 0},
                       {"trace_id", AnafAnswers::traceId()}});
}

} // namespace tarvokin::sandbox
