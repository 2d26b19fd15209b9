#include "sandbox/received_invoices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <utility>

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

constexpr std::int64_t spanMillis = 58LL * 24 * 3600 * 1000;
constexpr std::int64_t hourMillis = 3600LL * 1000;

} // namespace

ReceivedInvoices::Series ReceivedInvoices::continuing(const std::optional<Series> &stored,
                                                      const std::string &companyCif, int count,
                                                      std::int64_t nowMillis)
{
    if (stored && stored->companyCif == companyCif && stored->count == count)
        return *stored;
    Series fresh{companyCif, count, nowMillis, 0};
    if (stored)
        fresh.firstSequence =
            stored->firstSequence + (stored->count > 0 ? firstAfter(*stored, nowMillis) : 0);
    return fresh;
}

ReceivedInvoices::ReceivedInvoices(Series series, std::int64_t nowMillis)
    : series_(std::move(series))
{
    advance(nowMillis);
}

std::int64_t ReceivedInvoices::madeAt(const Series &series, std::uint64_t k)
{
    // The count-th message (k = count - 1) is made an hour before the anchor.
    const std::int64_t count = series.count;
    return series.anchorMillis - hourMillis - spanMillis * (count - 1) / count +
           spanMillis * static_cast<std::int64_t>(k) / count;
}

std::uint64_t ReceivedInvoices::firstAfter(const Series &series, std::int64_t millis)
{
    // An estimate from the pace, then corrected for the rounding of madeAt.
    const std::int64_t since = millis - madeAt(series, 0);
    std::int64_t k = since < 0 ? 0 : since / spanMillis * series.count +
                                         since % spanMillis * series.count / spanMillis;
    while (k > 0 && madeAt(series, static_cast<std::uint64_t>(k - 1)) > millis)
        --k;
    while (madeAt(series, static_cast<std::uint64_t>(k)) <= millis)
        ++k;
    return static_cast<std::uint64_t>(k);
}

void ReceivedInvoices::advance(std::int64_t nowMillis)
{
    if (series_.count <= 0)
        return;
    // After a long pause only the messages still kept are made.
    next_ = std::max(next_, firstAfter(series_, nowMillis - kept.count() - 1));
    for (; madeAt(series_, next_) <= nowMillis; ++next_)
        messages_.push_back(make(next_));
    while (!messages_.empty() && messages_.front().createdMillis < nowMillis - kept.count())
        messages_.pop_front();
}

const SpvMessage *ReceivedInvoices::find(std::uint64_t id) const
{
    if (messages_.empty() || id < messages_.front().id || id > messages_.back().id)
        return nullptr;
    return &messages_[id - messages_.front().id];
}

SpvMessage ReceivedInvoices::make(std::uint64_t k) const
{
    using namespace std::chrono;
    const std::uint64_t sequence = series_.firstSequence + k;
    const Supplier &supplier = suppliers[sequence % std::size(suppliers)];
    const std::string supplierCif = RomanianCif::complete(supplier.cifBase);
    const std::string &companyCif = series_.companyCif;
    const std::int64_t created = madeAt(series_, k);
    auto createdAt = BucharestClock::fromUnixMillis(created);

    InvoiceWriter::Document document;
    document.number = "F" + std::to_string(1001 + sequence);
    document.issueDate = isoDate(createdAt - days(1));
    document.dueDate = isoDate(createdAt + days(29));
    document.note = "Livrare conform contract";
    document.seller = {supplier.name, supplierCif, true, supplier.registration,
                       supplier.street, supplier.city, supplier.county};
    document.buyer = {"TARVOKIN DEMO SRL", companyCif, true, "J12/1234/2010",
                      "Str. Fabricii nr. 46", "Cluj-Napoca", "RO-CJ"};
    const double quantity = 1000 + 250 * static_cast<double>(sequence % 7);
    document.lines.push_back({supplier.product, quantity, "KGM", supplier.price, 9});
    if (sequence % 3 == 0)
        document.lines.push_back(
            {"Transport marfa", 1, "H87", 350.0 + 10 * static_cast<double>(sequence % 1000), 19});

    SpvMessage message;
    message.id = firstMessageId + sequence;
    message.requestIndex = std::to_string(firstUploadIndex + sequence);
    message.cif = companyCif;
    message.type = "FACTURA PRIMITA";
    message.details = "Factura cu id_incarcare=" + message.requestIndex +
                      " emisa de cif_emitent=" + supplierCif +
                      " pentru cif_beneficiar=" + companyCif;
    message.createdMillis = created;
    message.xml = InvoiceWriter::write(document);
    return message;
}

} // namespace tarvokin::sandbox
