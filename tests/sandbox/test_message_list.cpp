#include <set>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"

namespace tarvokin::sandbox::test {
namespace {

using MessageList = SandboxTest;

const std::string paged = "/prod/FCTEL/rest/listaMesajePaginatieFactura";
const std::string simple = "/prod/FCTEL/rest/listaMesajeFactura";
const std::string badFilter = "Valorile acceptate pentru parametrul filtru sunt E, T, P sau R";
const std::string allPaged = "Parametrii startTime, endTime, cif si pagina sunt obligatorii";
const std::string notAccepted = " nu este un numar sau nu are o valoare acceptata de sistem";

std::string window(long long start, long long end)
{
    return "?startTime=" + std::to_string(start) + "&endTime=" + std::to_string(end);
}

struct ListRefusal {
    std::string target;
    int status;
    std::string starts; // the "eroare" (or the 400's "message") starts with this
    std::string ends;
};

TEST_F(MessageList, refusals_of_both_lists_with_anafs_texts)
{
    const long long now = nowMillis();
    const long long hour = 3600000;
    const ListRefusal cases[] = {
        {paged + "?endTime=1&cif=12345674&pagina=1", 400, allPaged, ""},
        {paged + window(now - hour, now) + "&cif=12345674", 400, allPaged, ""},
        {paged + "?startTime=abc&endTime=1&cif=12345674&pagina=1", 200,
         "startTime = abc" + notAccepted, ""},
        {paged + "?startTime=1&endTime=x1&cif=12345674&pagina=1", 200, "endTime = x1" + notAccepted,
         ""},
        {paged + window(now - hour, now) + "&cif=RO12345674&pagina=1", 200,
         "CIF introdus= RO12345674" + notAccepted, ""},
        {paged + window(now - hour, now) + "&cif=12345674&pagina=0", 200, "pagina = 0" + notAccepted,
         ""},
        {paged + window(now - hour, now + hour) + "&cif=12345674&pagina=1", 200, "endTime = ",
         " nu poate in viitor fata de momentul requestului"},
        {paged + window(now - hour, now - hour) + "&cif=12345674&pagina=1", 200, "endTime = ",
         " nu poate fi <= startTime = "},
        {paged + window(now - hour, now - 2 * hour) + "&cif=12345674&pagina=1", 200, "endTime = ",
         " nu poate fi <= startTime = "},
        {paged + window(now - hour, now) + "&cif=12345674&pagina=1&filtru=X", 200, badFilter, ""},
        {paged + window(now - hour, now) + "&cif=12345674&pagina=1&filtru=", 200, badFilter, ""},
        {simple + "?cif=12345674", 400, "Parametrii zile si cif sunt obligatorii", ""},
        {simple + "?zile=5", 400, "Parametrii zile si cif sunt obligatorii", ""},
        {simple + "?zile=x&cif=12345674", 200, "Numarul de zile introdus= x nu este un numar intreg", ""},
        {simple + "?zile=0&cif=12345674", 200, "Numarul de zile trebuie sa fie intre 1 si 60", ""},
        {simple + "?zile=61&cif=12345674", 200, "Numarul de zile trebuie sa fie intre 1 si 60", ""},
        {simple + "?zile=5&cif=12a", 200, "CIF introdus= 12a nu este un numar", ""},
        {simple + "?zile=5&cif=12345674&filtru=PR", 200, badFilter, ""},
    };
    for (const auto &refusal : cases) {
        SCOPED_TRACE(refusal.target);
        auto answer = get(Role::Api, refusal.target, bearer());
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, refusal.status) << answer->body;
        const std::string text = json(answer)[refusal.status == 400 ? "message" : "eroare"];
        EXPECT_EQ(text.rfind(refusal.starts, 0), 0u) << text;
        EXPECT_NE(text.find(refusal.ends), std::string::npos) << text;
        if (refusal.status == 200) {
            EXPECT_EQ(answer->body.rfind("{\"eroare\":", 0), 0u) << answer->body;
            EXPECT_EQ(json(answer)["titlu"], "Lista Mesaje");
        }
    }
}

TEST_F(MessageList, simple_list_beyond_its_cap_sends_to_the_paged_one)
{
    EfacturaLimits limits;
    limits.listMessagesCap = receivedInvoices - 1;
    sandbox().state().setLimits(limits);
    auto over = json(get(Role::Api, simple + "?zile=60&cif=12345674", bearer()));
    EXPECT_EQ(over["eroare"], "Lista de mesaje este mai mare decat numarul de " +
                                  std::to_string(receivedInvoices - 1) +
                                  " elemente permise in pagina. Folositi endpoint-ul cu paginatie.");
    limits.listMessagesCap = receivedInvoices;
    sandbox().state().setLimits(limits);
    auto within = get(Role::Api, simple + "?zile=60&cif=12345674", bearer());
    EXPECT_EQ(json(within)["mesaje"].size(), static_cast<std::size_t>(receivedInvoices));
    EXPECT_EQ(within->body.rfind("{\"mesaje\":", 0), 0u);
}

// The seller is the second company (RO24681350), the buyer the demo company.
std::string invoiceFromSecondCompany()
{
    std::string xml = SandboxTest::freshInvoice();
    const std::string seller = "<cbc:CompanyID>33015741</cbc:CompanyID>";
    xml.replace(xml.find(seller), seller.size(), "<cbc:CompanyID>24681350</cbc:CompanyID>");
    return xml;
}

std::string raspFor(const std::string &index)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<header xmlns=\"mfp:anaf:dgti:spv:reqMesaj:v1\" "
           "message=\"Factura acceptata\" index_incarcare=\"" + index + "\"/>";
}

// Messages of the "test" SPV of `cif` from the last day, by filter.
nlohmann::json listed(const std::string &cif, const std::string &token, const std::string &filter)
{
    auto answer = SandboxTest::get(Role::Api,
                                   "/test/FCTEL/rest/listaMesajeFactura?zile=1&cif=" + cif +
                                       (filter.empty() ? "" : "&filtru=" + filter),
                                   SandboxTest::bearer(token));
    auto body = SandboxTest::json(answer);
    return body.contains("mesaje") ? body["mesaje"] : nlohmann::json::array();
}

const nlohmann::json *find(const nlohmann::json &messages, const std::string &index,
                           const std::string &type)
{
    for (const auto &message : messages)
        if (message["id_solicitare"] == index && message["tip"] == type)
            return &message;
    return nullptr;
}

TEST_F(MessageList, each_kind_of_message_has_anafs_wording_and_is_selected_by_its_filter)
{
    const std::string demo = companyCif;
    // Self-billed by the demo company, in the name of seller 33015741: accepted, then refused.
    const std::string selfBilled = uploadTest("?standard=UBL&cif=12345674&autofactura=DA", freshInvoice());
    std::string broken = freshInvoice();
    broken.replace(broken.find("<cbc:StreetName>Str. Lunga nr. 7</cbc:StreetName>"),
                   std::string("<cbc:StreetName>Str. Lunga nr. 7</cbc:StreetName>").size(), "");
    const std::string selfBilledNok = uploadTest("?standard=UBL&cif=12345674&autofactura=DA", broken);
    // Sent by the second company to the demo company, which answers it.
    const std::string sold = uploadTest("?standard=UBL&cif=24681350", invoiceFromSecondCompany(), raduToken);
    ASSERT_EQ(settledState("test", sold, raduToken)["stare"], "ok");
    const std::string answered = uploadTest("?standard=RASP&cif=12345674", raspFor(sold));
    ASSERT_FALSE(answered.empty());
    for (const auto &index : {selfBilled, selfBilledNok, answered})
        settledState("test", index);

    struct Expected {
        std::string cif, token, filter, index, type, details;
    };
    const Expected cases[] = {
        {demo, anaToken, "T", selfBilled, "FACTURA TRIMISA",
         "Factura cu id_incarcare=" + selfBilled + " transmisa de cif=12345674  ca autofactura in numele cif=33015741"},
        {demo, anaToken, "E", selfBilledNok, "ERORI FACTURA",
         "Erori de validare identificate la factura de tip declarat=AUTOFACTURA, transmisa cu id_incarcare=" + selfBilledNok},
        {secondCif, raduToken, "T", sold, "FACTURA TRIMISA",
         "Factura cu id_incarcare=" + sold + " emisa de cif_emitent=24681350 pentru cif_beneficiar=12345674"},
        {demo, anaToken, "P", sold, "FACTURA PRIMITA",
         "Factura cu id_incarcare=" + sold + " emisa de cif_emitent=24681350 pentru cif_beneficiar=12345674"},
        {demo, anaToken, "R", answered, "MESAJ CUMPARATOR TRANSMIS", ""},
        {secondCif, raduToken, "R", answered, "MESAJ CUMPARATOR PRIMIT", ""},
    };
    const std::map<std::string, std::set<std::string>> filterTypes = {
        {"E", {"ERORI FACTURA"}},
        {"T", {"FACTURA TRIMISA"}},
        {"P", {"FACTURA PRIMITA"}},
        {"R", {"MESAJ CUMPARATOR TRANSMIS", "MESAJ CUMPARATOR PRIMIT"}},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.type + " for " + expected.cif);
        const nlohmann::json filtered = listed(expected.cif, expected.token, expected.filter);
        const nlohmann::json *message = find(filtered, expected.index, expected.type);
        ASSERT_NE(message, nullptr) << filtered.dump();
        if (!expected.details.empty()) {
            EXPECT_EQ((*message)["detalii"], expected.details);
        }
        EXPECT_EQ((*message)["cif"], expected.cif);
        for (const auto &other : filtered)
            EXPECT_EQ(filterTypes.at(expected.filter).count(other["tip"]), 1u) << other.dump();
        EXPECT_NE(find(listed(expected.cif, expected.token, ""), expected.index, expected.type), nullptr);
    }

    // The seller downloads the buyer's message it received.
    const nlohmann::json sellers = listed(secondCif, raduToken, "R");
    const nlohmann::json *received = find(sellers, answered, "MESAJ CUMPARATOR PRIMIT");
    ASSERT_NE(received, nullptr);
    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + (*received)["id"].get<std::string>(),
                        bearer(raduToken));
    EXPECT_EQ(unzip(download->body)[answered + ".xml"], raspFor(sold));
}

TEST_F(MessageList, a_final_state_lists_its_message_only_after_the_listing_delay)
{
    EfacturaLimits limits;
    limits.listingDelay = std::chrono::hours(1);
    sandbox().state().setLimits(limits);
    const std::string index = uploadTest("?standard=UBL&cif=12345674&autofactura=DA", freshInvoice());
    auto settled = settledState("test", index);
    ASSERT_EQ(settled["stare"], "ok");
    EXPECT_EQ(find(listed(companyCif, anaToken, "T"), index, "FACTURA TRIMISA"), nullptr);
    // The state names the message, and it downloads, before it is listed.
    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + settled["id_descarcare"], bearer());
    EXPECT_EQ(unzip(download->body).size(), 2u);

    sandbox().state().setLimits(EfacturaLimits{});
    EXPECT_NE(find(listed(companyCif, anaToken, "T"), index, "FACTURA TRIMISA"), nullptr);
}

} // namespace
} // namespace tarvokin::sandbox::test
