#include "sandbox/received_invoices.h"

#include <chrono>
#include <cstdio>

#include "sandbox/bucharest_clock.h"
#include "sandbox/invoice_writer.h"
#include "sandbox/romanian_cif.h"

namespace tarvokin::sandbox {

namespace {

struct Supplier {
    const char *name;
    const char *cifBase;
    const char *registration;
    const char *street;
    const char *city;
    const char *county;
    const char *product;
    double price;
};

const Supplier suppliers[] = {
    {"AGRO CAMPIA SRL", "1402937", "J23/1044/2001", "Str. Garii nr. 14", "Urziceni", "RO-IL",
     "Porumb furajer", 1.35},
    {"LEGUME DIN DEAL SRL", "3301574", "J12/881/2013", "Str. Memorandumului nr. 3", "Cluj-Napoca",
     "RO-CJ", "Cartofi albi", 2.10},
    {"FERMA VALEA MURESULUI SRL", "2087155", "J26/402/2007", "Str. Principala nr. 120",
     "Reghin", "RO-MS", "Lapte de vaca", 2.45},
    {"TRANSCEREAL COM SRL", "1658420", "J40/7719/2004", "Bd. Unirii nr. 22", "SECTOR3", "RO-B",
     "Grau panificatie", 1.18},
};

std::string isoDate(BucharestClock::SysMillis moment)
{
    auto day = std::chrono::floor<std::chrono::days>(BucharestClock::local(moment));
    std::chrono::year_month_day date{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

} // namespace

std::vector<SpvMessage> ReceivedInvoices::make(const std::string &companyCif, int count,
                                               std::int64_t anchorMillis)
{
    using namespace std::chrono;
    std::vector<SpvMessage> messages;
    if (count <= 0)
        return messages;
    const std::int64_t span = duration_cast<milliseconds>(days(58)).count();
    for (int i = 0; i < count; ++i) {
        const Supplier &supplier = suppliers[i % std::size(suppliers)];
        std::string supplierCif = RomanianCif::complete(supplier.cifBase);
        std::int64_t created = anchorMillis - duration_cast<milliseconds>(hours(1)).count() -
                               span * i / count;
        auto createdAt = BucharestClock::fromUnixMillis(created);

        InvoiceWriter::Document document;
        char number[32];
        std::snprintf(number, sizeof number, "F%04d", 1001 + i);
        document.number = number;
        document.issueDate = isoDate(createdAt - days(1));
        document.dueDate = isoDate(createdAt + days(29));
        document.note = "Livrare conform contract";
        document.seller = {supplier.name, supplierCif, true, supplier.registration,
                           supplier.street, supplier.city, supplier.county};
        document.buyer = {"TARVOKIN DEMO SRL", companyCif, true, "J12/1234/2010",
                          "Str. Fabricii nr. 46", "Cluj-Napoca", "RO-CJ"};
        double quantity = 1000 + 250 * (i % 7);
        document.lines.push_back({supplier.product, quantity, "KGM", supplier.price, 9});
        if (i % 3 == 0)
            document.lines.push_back({"Transport marfa", 1, "H87", 350.0 + 10 * i, 19});

        SpvMessage message;
        message.id = firstMessageId + static_cast<std::uint64_t>(i);
        message.requestIndex = std::to_string(firstUploadIndex + static_cast<std::uint64_t>(i));
        message.cif = companyCif;
        message.type = "FACTURA PRIMITA";
        message.details = "Factura cu id_incarcare=" + message.requestIndex +
                          " emisa de cif_emitent=" + supplierCif +
                          " pentru cif_beneficiar=" + companyCif;
        message.createdMillis = created;
        message.xml = InvoiceWriter::write(document);
        messages.push_back(std::move(message));
    }
    return messages;
}

} // namespace tarvokin::sandbox
