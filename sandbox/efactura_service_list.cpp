#include "sandbox/efactura_service.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/efactura_service_internal.h"

namespace tarvokin::sandbox {

namespace {

using json = nlohmann::ordered_json;

constexpr std::int64_t dayMillis = 24LL * 3600 * 1000;

// The paged list's refusal of a parameter that is no number.
std::string notAcceptedNumber(const std::string &named)
{
    return named + " nu este un numar sau nu are o valoare acceptata de sistem";
}

const char *const badFilter = "Valorile acceptate pentru parametrul filtru sunt E, T, P sau R";

Answer listError(const std::string &message)
{
    return AnafAnswers::json(200, {{"eroare", message}, {"titlu", "Lista Mesaje"}});
}

std::string dailyLimitOfLists(int limit)
{
    return "S-au facut deja " + std::to_string(limit) +
           " interogari de lista mesaje de catre utilizator in cursul zilei";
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

} // namespace tarvokin::sandbox
