#include <functional>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"

namespace tarvokin::sandbox::test {
namespace {

using DailyLimits = SandboxTest;

// One call of a limited kind: empty when it was served, otherwise the refusal's text.
using Call = std::function<std::string()>;

struct LimitCase {
    const char *name;
    int EfacturaLimits::*limit;
    Call call;
    std::string refusal;
};

std::string errorOf(const httplib::Result &answer)
{
    const std::string type = answer->get_header_value("Content-Type");
    if (type == "application/zip")
        return {};
    if (type == "application/json")
        return SandboxTest::json(answer).value("eroare", "");
    return SandboxTest::xmlAttributes(answer->body)["Errors"];
}

TEST_F(DailyLimits, each_per_day_limit_serves_up_to_its_count_then_answers_200_with_anafs_text)
{
    const std::string index = uploadTest("?standard=UBL&cif=12345674&autofactura=DA", freshInvoice());
    ASSERT_FALSE(index.empty());
    const long long now = nowMillis();
    const std::string window = "startTime=" + std::to_string(now - 86400000LL * 59) +
                               "&endTime=" + std::to_string(now - 1000);
    const std::string rasp = "<header xmlns=\"mfp:anaf:dgti:spv:reqMesaj:v1\" message=\"Primit\" "
                             "index_incarcare=\"5000900001\"/>";
    const LimitCase cases[] = {
        {"state", &EfacturaLimits::stateQueriesPerUpload,
         [&] { return errorOf(get(Role::Api, "/test/FCTEL/rest/stareMesaj?id_incarcare=" + index, bearer())); },
         "S-au facut deja 2 descarcari de mesaj in cursul zilei"},
        {"download", &EfacturaLimits::downloadsPerMessage,
         [&] { return errorOf(get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900002", bearer())); },
         "S-au facut deja 2 descarcari la mesajul cu id_descarcare=3000900002 in cursul zilei"},
        {"list", &EfacturaLimits::listQueriesPerCif,
         [&] { return errorOf(get(Role::Api, "/prod/FCTEL/rest/listaMesajeFactura?zile=60&cif=12345674", bearer())); },
         "S-au facut deja 2 interogari de lista mesaje de catre utilizator in cursul zilei"},
        {"paged list", &EfacturaLimits::pagedListQueriesPerCif,
         [&] {
             return errorOf(get(Role::Api,
                                "/prod/FCTEL/rest/listaMesajePaginatieFactura?" + window + "&cif=12345674&pagina=1",
                                bearer()));
         },
         "S-au facut deja 2 interogari de lista mesaje de catre utilizator in cursul zilei"},
        {"buyer message", &EfacturaLimits::buyerMessagesPerCif,
         [&] {
             return errorOf(post(Role::Api, "/prod/FCTEL/rest/upload?standard=RASP&cif=12345674", rasp,
                                 "application/xml", bearer()));
         },
         "S-au incarcat deja 2 de mesaje de tip RASP pentru cui=12345674 in cursul zilei"},
    };
    for (const auto &limited : cases) {
        SCOPED_TRACE(limited.name);
        EfacturaLimits limits;
        limits.*limited.limit = 2;
        sandbox().state().setLimits(limits);
        EXPECT_EQ(limited.call(), "");
        EXPECT_EQ(limited.call(), "");
        EXPECT_EQ(limited.call(), limited.refusal);
        EXPECT_EQ(limited.call(), limited.refusal);
    }
}

TEST_F(DailyLimits, a_limit_counts_each_message_and_each_cif_apart)
{
    EfacturaLimits limits;
    limits.downloadsPerMessage = 1;
    sandbox().state().setLimits(limits);
    auto first = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900003", bearer());
    auto again = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900003", bearer());
    auto other = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900004", bearer());
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/zip");
    EXPECT_EQ(again->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(other->get_header_value("Content-Type"), "application/zip");
}

TEST_F(DailyLimits, a_message_older_than_its_availability_no_longer_downloads)
{
    EfacturaLimits limits;
    limits.downloadAvailability = std::chrono::hours(24 * 30);
    sandbox().state().setLimits(limits);
    // The received invoices are spread over the last 58 days, the first the oldest.
    auto expired = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900001", bearer());
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 200);
    EXPECT_EQ(json(expired),
              (nlohmann::json{{"eroare", "Fisierul nu mai poate fi descarcat pentru ca a trecut perioada "
                                         "de 60 de zile in care este disponibil"}}));
    const std::string newest = std::to_string(3000900001ULL + receivedInvoices - 1);
    auto recent = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=" + newest, bearer());
    EXPECT_EQ(recent->get_header_value("Content-Type"), "application/zip");
}

} // namespace
} // namespace tarvokin::sandbox::test
