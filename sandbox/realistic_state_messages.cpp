#include "sandbox/realistic_state.h"

#include <algorithm>

#include "sandbox/anaf_answers.h"

namespace tarvokin::sandbox {

std::vector<SpvMessage> RealisticState::messagesOf(const EfacturaUpload &upload) const
{
    std::vector<SpvMessage> made;
    if (upload.messageId == 0)
        return made;
    SpvMessage own;
    own.id = upload.messageId;
    own.requestIndex = std::to_string(upload.index);
    own.cif = upload.cif;
    own.createdMillis = upload.uploadedMillis + processingDelay_.count();
    const std::string &index = own.requestIndex;
    const std::string seller = upload.sellerCif.empty() ? upload.cif : upload.sellerCif;

    if (upload.verdict == "nok") {
        own.type = "ERORI FACTURA";
        own.details = upload.selfBilled
                          ? "Erori de validare identificate la factura de tip declarat=AUTOFACTURA, "
                            "transmisa cu id_incarcare=" + index
                          : "Erori de validare identificate la factura primita cu id_incarcare=" +
                                index;
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<header xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\" "
                          "Index_incarcare=\"" +
                          index + "\" Cif_emitent=\"" + AnafAnswers::xmlEscape(upload.cif) + "\">";
        for (const auto &error : upload.errors)
            xml += "<Error errorMessage=\"" + AnafAnswers::xmlEscape(error) + "\"/>";
        xml += "</header>\n";
        own.xml = xml;
        made.push_back(std::move(own));
        return made;
    }

    own.xml = upload.xml;
    SpvMessage partner = own;
    partner.id = upload.partnerMessageId;
    partner.cif = upload.partnerCif;
    if (upload.standard == "RASP") {
        own.type = "MESAJ CUMPARATOR TRANSMIS";
        own.details = "Mesajul cu id_incarcare=" + index + " transmis de cif=" + upload.cif +
                      " pentru factura cu id_incarcare=" + upload.answeredIndex;
        partner.type = "MESAJ CUMPARATOR PRIMIT";
        partner.details = "Mesajul cu id_incarcare=" + index + " primit de la cif=" + upload.cif +
                          " pentru factura cu id_incarcare=" + upload.answeredIndex;
    } else {
        own.type = "FACTURA TRIMISA";
        partner.type = "FACTURA PRIMITA";
        // Self-billing: the buyer uploads the invoice in the seller's name.
        own.details = upload.selfBilled
                          ? "Factura cu id_incarcare=" + index + " transmisa de cif=" + upload.cif +
                                "  ca autofactura in numele cif=" + seller
                          : "Factura cu id_incarcare=" + index + " emisa de cif_emitent=" + seller +
                                " pentru cif_beneficiar=" + upload.buyerCif;
        partner.details = own.details;
    }
    made.push_back(std::move(own));
    if (partner.id != 0)
        made.push_back(std::move(partner));
    return made;
}

std::vector<SpvMessage> RealisticState::messages(const std::string &environment,
                                                 std::int64_t nowMillis) const
{
    std::lock_guard lock(mutex_);
    std::vector<SpvMessage> visible;
    for (const auto &upload : uploads_) {
        if (upload.environment != environment)
            continue;
        if (nowMillis < upload.uploadedMillis + processingDelay_.count())
            continue;
        for (auto &message : messagesOf(upload))
            visible.push_back(std::move(message));
    }
    received_.advance(nowMillis);
    for (const auto &message : received_.messages())
        if (message.createdMillis <= nowMillis)
            visible.push_back(message);
    std::stable_sort(visible.begin(), visible.end(), [](const SpvMessage &a, const SpvMessage &b) {
        return a.createdMillis != b.createdMillis ? a.createdMillis > b.createdMillis : a.id > b.id;
    });
    return visible;
}

std::optional<SpvMessage> RealisticState::message(const std::string &environment, std::uint64_t id,
                                                  std::int64_t nowMillis) const
{
    // Looked up without making every message: downloads come one per message.
    std::lock_guard lock(mutex_);
    for (const auto &upload : uploads_) {
        if (upload.environment != environment ||
            (upload.messageId != id && upload.partnerMessageId != id))
            continue;
        if (nowMillis < upload.uploadedMillis + processingDelay_.count())
            return std::nullopt;
        for (auto &message : messagesOf(upload))
            if (message.id == id)
                return message;
    }
    received_.advance(nowMillis);
    const SpvMessage *received = received_.find(id);
    if (received && received->createdMillis <= nowMillis)
        return *received;
    return std::nullopt;
}

} // namespace tarvokin::sandbox
