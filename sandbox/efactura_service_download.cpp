#include "sandbox/efactura_service.h"

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/spv_archive.h"

namespace tarvokin::sandbox {

namespace {

Answer downloadError(const std::string &message)
{
    return AnafAnswers::json(200, {{"eroare", message}, {"titlu", "Descarcare mesaj"}});
}

} // namespace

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

} // namespace tarvokin::sandbox
