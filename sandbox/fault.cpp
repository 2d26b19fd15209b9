#include "sandbox/fault.h"

#include <random>

#include <nlohmann/json.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

namespace {

using ordered = nlohmann::ordered_json;

struct Named {
    Fault fault;
    std::string_view name;
};

constexpr std::array<Named, 6> names = {{{Fault::FirewallBlock, "firewall"},
                                         {Fault::Maintenance, "maintenance"},
                                         {Fault::JsonAsText, "json-as-text"},
                                         {Fault::TechnicalError, "technical-error"},
                                         {Fault::Slow, "slow"},
                                         {Fault::DroppedMidBody, "dropped-mid-body"}}};

std::string digits(int count)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text(1, static_cast<char>('1' + digit(generator) % 9));
    while (static_cast<int>(text.size()) < count)
        text += static_cast<char>('0' + digit(generator));
    return text;
}

bool contains(const std::string &path, std::string_view part)
{
    return path.find(part) != std::string::npos;
}

Answer firewallPage()
{
    return Answer::text(200,
                        "<html><head><title>Request Rejected</title></head><body>The requested URL "
                        "was rejected. Please consult with your administrator.<br><br>Your support "
                        "ID is: " + digits(19) +
                            "<br><br><a href='javascript:history.back();'>[Go Back]</a></body></html>",
                        "text/html");
}

Answer maintenancePage()
{
    return Answer::text(200,
                        "<html>\n<head><title>Mentenanta sistem</title></head>\n<body>\n"
                        "<table width=\"100%\"><tr><td align=\"center\">\n"
                        "<H3>Sistemul este temporar indisponibil pentru lucrari de mentenanta.<br>\n"
                        "Va rugam sa reveniti mai tarziu.</H3>\n</td></tr></table>\n</body>\n</html>\n",
                        "text/html");
}

std::string listTitle(const std::string &path)
{
    if (contains(path, "/descarcare"))
        return "Descarcare mesaj";
    if (contains(path, "/listaMesaje"))
        return "Lista Mesaje";
    return "Eroare";
}

Answer headerWithError(const std::string &nameSpace, const std::string &attributes,
                       const std::string &message)
{
    return Answer::xml(200, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<header xmlns=\"" + nameSpace + "\"" + attributes +
                                "><Errors errorMessage=\"" + AnafAnswers::xmlEscape(message) +
                                "\"/></header>\n");
}

// The text in the shape each endpoint family gives its errors.
Answer technicalError(const std::string &path)
{
    const std::string message = "A aparut o eroare tehnica. Cod: " + digits(4);
    const std::string now = BucharestClock::compact(BucharestClock::now());
    if (contains(path, "/ETRANSPORT/")) {
        ordered body = {{"dateResponse", now},
                        {"ExecutionStatus", 1},
                        {"Errors", ordered::array({{{"errorMessage", message}}})},
                        {"trace_id", AnafAnswers::traceId()}};
        return Answer::text(200, body.dump(), "application/json");
    }
    if (contains(path, "/FCTEL/rest/upload"))
        return headerWithError("mfp:anaf:dgti:spv:respUploadFisier:v1",
                               " dateResponse=\"" + now + "\" ExecutionStatus=\"1\"", message);
    if (contains(path, "/FCTEL/rest/stareMesaj"))
        return headerWithError("mfp:anaf:dgti:efactura:stareMesajFactura:v1", "", message);
    if (contains(path, "/FCTEL/rest/validare") || contains(path, "/FCTEL/rest/transformare")) {
        ordered body = {{"stare", "nok"},
                        {"Messages", ordered::array({{{"message", message}}})},
                        {"trace_id", AnafAnswers::traceId()}};
        return Answer::text(200, body.dump(), "application/json");
    }
    ordered body = {{"eroare", message}, {"titlu", listTitle(path)}};
    return Answer::text(200, body.dump(), "application/json");
}

} // namespace

std::string faultName(Fault fault)
{
    for (const auto &named : names)
        if (named.fault == fault)
            return std::string(named.name);
    return "unknown";
}

std::optional<Fault> faultFromName(std::string_view name)
{
    for (const auto &named : names)
        if (named.name == name)
            return named.fault;
    return std::nullopt;
}

bool altersDelivery(Fault fault)
{
    return fault == Fault::Slow || fault == Fault::DroppedMidBody;
}

Answer faultAnswer(Fault fault, const std::string &path)
{
    switch (fault) {
    case Fault::FirewallBlock:
        return firewallPage();
    case Fault::Maintenance:
        return maintenancePage();
    case Fault::JsonAsText: {
        ordered body = {{"eroare", "Serviciul nu a putut prelucra cererea. Reveniti mai tarziu."},
                        {"titlu", listTitle(path)}};
        return Answer::text(200, body.dump(), "text/plain");
    }
    case Fault::TechnicalError:
        return technicalError(path);
    case Fault::Slow:
    case Fault::DroppedMidBody:
        break;
    }
    return AnafAnswers::serverError("the fault " + faultName(fault) + " has no answer of its own");
}

} // namespace tarvokin::sandbox
