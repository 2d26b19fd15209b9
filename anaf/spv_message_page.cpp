#include "anaf/spv_message_page.h"

#include "anaf/anaf_error.h"
#include "anaf/anaf_json.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace spv_message_page {
using anaf_json::memberText;

std::vector<Row> readPage(const std::string &strListaMesaje, const std::string &pClientFurn)
{
    if (const auto tooLarge = anaf_json::sizeRefusal(strListaMesaje))
        throw AnafError("(ListaMesajeToDs) Lista de mesaje: " + *tooLarge);
    const nlohmann::json page = anaf_json::parseBounded<nlohmann::json>(strListaMesaje);
    if (page.is_discarded() || !page.is_object())
        throw AnafError("(ListaMesajeToDs) Lista de mesaje nu este un obiect JSON");
    if (page.contains("eroare"))
        throw AnafError(memberText(page, "eroare").value_or(page["eroare"].dump()));
    if (const auto errors = page.find("Errors"); errors != page.end()) {
        if (!errors->is_array())
            throw AnafError("(ListaMesajeToDs) Membrul \"Errors\" nu este o lista");
        if (!errors->empty()) {
            const nlohmann::json &first = errors->front();
            const auto message = first.is_object() ? memberText(first, "errorMessage") : std::nullopt;
            if (!message)
                throw AnafError("(ListaMesajeToDs) Eroarea din \"Errors\" nu are \"errorMessage\"");
            throw AnafError(*message);
        }
    }
    const auto messages = page.find("mesaje");
    if (messages == page.end() || !messages->is_array())
        throw AnafError("(ListaMesajeToDs) Lista de mesaje nu are membrul \"mesaje\"");

    std::vector<Row> taken;
    for (std::size_t i = 0; i < messages->size(); ++i) {
        const nlohmann::json &element = (*messages)[i];
        Row values;
        for (std::size_t m = 0; m < members.size(); ++m) {
            const auto value = element.is_object() ? memberText(element, members[m]) : std::nullopt;
            if (!value)
                throw AnafError("(ListaMesajeToDs) Mesajul " + std::to_string(i + 1) + " nu are membrul \"" +
                                members[m] + "\"");
            values[m] = *value;
        }
        const bool received = values[4] == "FACTURA PRIMITA";
        if (pClientFurn == "Toate" || (pClientFurn == "Furn" && received) || (pClientFurn == "Client" && !received))
            taken.push_back(std::move(values));
    }
    return taken;
}

} // namespace spv_message_page
