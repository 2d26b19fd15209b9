#include "sandbox/efactura_service.h"

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

namespace {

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

} // namespace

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

} // namespace tarvokin::sandbox
