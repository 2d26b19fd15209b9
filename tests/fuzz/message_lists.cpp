// The message lists: a page of SPV's e-Factura list and e-Transport's list. A list is refused with
// AnafError or read whole; an SPV page's messages for "Toate" are those for "Furn" and those for
// "Client" together, and each e-Transport message's compact JSON text, where it reads again as
// JSON, writes back as the same text.
#include "anaf/anaf_error.h"
#include "anaf/etransport_answer.h"
#include "anaf/spv_message_page.h"
#include "fuzz_support.h"

using namespace etransport_answer;

namespace {

std::optional<std::vector<spv_message_page::Row>> pageOrNothing(const std::string &page, const char *filter)
{
    try {
        return spv_message_page::readPage(page, filter);
    } catch (const AnafError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(fuzz::textOf(data, size));

    const auto all = pageOrNothing(text, "Toate");
    const auto received = pageOrNothing(text, "Furn");
    const auto sent = pageOrNothing(text, "Client");
    fuzz::require(all.has_value() == received.has_value() && all.has_value() == sent.has_value());
    if (all) {
        fuzz::require(all->size() == received->size() + sent->size());
        for (const auto &row : *received)
            fuzz::require(row[4] == "FACTURA PRIMITA");
        for (const auto &row : *sent)
            fuzz::require(row[4] != "FACTURA PRIMITA");
        fuzz::require(pageOrNothing(text, "toate")->empty());
    }

    try {
        for (const std::string &message : listedMessages(text, "ListaMesajeToDs_eTransp")) {
            const json again = json::parse(message, nullptr, false);
            if (!again.is_discarded())
                fuzz::require(jsonText(again) == message);
        }
    } catch (const AnafError &) {
    }
    return 0;
}
