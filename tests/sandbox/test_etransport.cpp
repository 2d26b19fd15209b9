#include <thread>

#include <gtest/gtest.h>

#include "sandbox/etransport_service.h"
#include "sandbox_fixture.h"

namespace tarvokin::sandbox::test {
namespace {

using Etransport = SandboxTest;

const std::string base = "/prod/ETRANSPORT/ws/v1";
// Only the list test declares in the test environment, so that it knows the whole list.
const std::string testBase = "/test/ETRANSPORT/ws/v1";

httplib::Result upload(const std::string &declaration, const std::string &root = base)
{
    return SandboxTest::post(Role::Api, root + "/upload/ETRANSP/12345674/2", declaration,
                             "application/xml", SandboxTest::bearer());
}

std::string firstError(const nlohmann::json &body)
{
    return body.contains("Errors") ? body["Errors"][0]["errorMessage"].get<std::string>() : "";
}

// Polls the state until the upload leaves "in prelucrare".
nlohmann::json settled(long long index, const std::string &root = base)
{
    nlohmann::json state;
    for (int attempt = 0; attempt < 300; ++attempt) {
        state = SandboxTest::json(
            SandboxTest::get(Role::Api, root + "/stareMesaj/" + std::to_string(index),
                             SandboxTest::bearer()));
        if (state["stare"] != "in prelucrare")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return state;
}

TEST_F(Etransport, accepted_upload_carries_uit_declarant_reference_and_warning_in_anafs_order)
{
    auto accepted = upload(fixture("declaration.xml"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->get_header_value("Content-Type"), "application/json");
    auto body = json(accepted);
    EXPECT_EQ(body["ExecutionStatus"], 0);
    EXPECT_EQ(body["UIT"].get<std::string>().size(), 16u);
    EXPECT_EQ(body["ref_declarant"], "F-1001/2");
    EXPECT_EQ(body["atentie"], EtransportService::uitWarning);
    EXPECT_EQ(memberOrder(accepted),
              (std::vector<std::string>{"dateResponse", "ExecutionStatus", "index_incarcare", "UIT",
                                        "trace_id", "ref_declarant", "atentie"}));

    // A correction names the UIT and gets none of its own; without a reference of its own the
    // member is still there, empty.
    settled(body["index_incarcare"].get<long long>());
    auto correction = json(upload("<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\" "
                                  "codDeclarant=\"12345674\"><notificare codTipOperatiune=\"30\">"
                                  "<corectie uit=\"" + body["UIT"].get<std::string>() +
                                  "\"/></notificare></eTransport>"));
    EXPECT_EQ(correction["ExecutionStatus"], 0);
    ASSERT_TRUE(correction.contains("ref_declarant"));
    EXPECT_EQ(correction["ref_declarant"], "");
    EXPECT_EQ(correction["atentie"], EtransportService::uitWarning);
    EXPECT_FALSE(correction.contains("UIT")) << "only a notification gets a UIT";
    EXPECT_EQ(settled(correction["index_incarcare"].get<long long>())["stare"], "ok");
}

struct Refusal {
    const char *name;
    std::string target;
    std::string body;
    std::string error; // the start of the first errorMessage
};

TEST_F(Etransport, uploads_that_cannot_be_taken_are_refused_with_execution_status_1)
{
    const Refusal cases[] = {
        {"cif not a number", base + "/upload/ETRANSP/12a/2", fixture("declaration.xml"),
         "CIF introdus= 12a nu este un numar"},
        {"wrong standard", base + "/upload/UBL/12345674/2", fixture("declaration.xml"),
         "Valoarea acceptata pentru parametrul standard este ETRANSP"},
        {"wrong version", base + "/upload/ETRANSP/12345674/1", fixture("declaration.xml"),
         "Valoarea acceptata pentru parametrul versiune este 2"},
        {"not xml", base + "/upload/ETRANSP/12345674/2", "nope",
         "org.xml.sax.SAXParseException; lineNumber: 1; columnNumber: "},
        {"not a declaration", base + "/upload/ETRANSP/12345674/2", "<Invoice/>",
         "org.xml.sax.SAXParseException; lineNumber: 1; columnNumber: 11; cvc-elt.1.a: Cannot "
         "find the declaration of element 'Invoice'."},
        {"declaration outside its namespace", base + "/upload/ETRANSP/12345674/2",
         "<eTransport codDeclarant=\"12345674\"/>",
         "org.xml.sax.SAXParseException; lineNumber: 1; columnNumber: 38; cvc-elt.1.a: Cannot "
         "find the declaration of element 'eTransport'."},
    };
    for (const auto &refusal : cases) {
        SCOPED_TRACE(refusal.name);
        auto answer = post(Role::Api, refusal.target, refusal.body, "application/xml", bearer());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        auto body = json(answer);
        EXPECT_EQ(body["ExecutionStatus"], 1);
        EXPECT_FALSE(body.contains("index_incarcare"));
        EXPECT_EQ(firstError(body).rfind(refusal.error, 0), 0u) << firstError(body);
        EXPECT_EQ(memberOrder(answer), (std::vector<std::string>{"Errors", "dateResponse",
                                                                 "ExecutionStatus", "trace_id"}));
    }
}

TEST_F(Etransport, state_answers_ok_nok_and_anafs_texts_for_bad_indexes)
{
    auto notified = json(upload(fixture("declaration.xml")));
    auto ok = settled(notified["index_incarcare"].get<long long>());
    EXPECT_EQ(ok["stare"], "ok");
    EXPECT_EQ(ok["ExecutionStatus"], 0);
    EXPECT_FALSE(ok.contains("Errors"));

    auto unknownUit = json(upload("<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\">"
                                  "<confirmare uit=\"NOSUCHUIT0000000\" tipConfirmare=\"10\"/>"
                                  "</eTransport>"));
    ASSERT_EQ(unknownUit["ExecutionStatus"], 0);
    auto nokAnswer = settled(unknownUit["index_incarcare"].get<long long>());
    EXPECT_EQ(nokAnswer["stare"], "nok");
    EXPECT_EQ(nokAnswer["ExecutionStatus"], 1);
    EXPECT_EQ(firstError(nokAnswer), "UIT-ul NOSUCHUIT0000000 nu exista sau nu apartine CIF-ului 12345674");

    struct BadIndex {
        std::string index;
        std::string error;
    };
    for (const auto &bad : {BadIndex{"12a", "Id_incarcare introdus= 12a nu este un numar intreg"},
                            BadIndex{"99", "Nu exista declaratia de transport cu id_incarcare= 99"}}) {
        SCOPED_TRACE(bad.index);
        auto body = json(get(Role::Api, base + "/stareMesaj/" + bad.index, bearer()));
        EXPECT_EQ(body["ExecutionStatus"], 1);
        EXPECT_EQ(firstError(body), bad.error);
    }
    EXPECT_EQ(get(Role::Api, base + "/stareMesaj/", bearer())->status, 404);
}

TEST_F(Etransport, list_gives_anafs_envelope_and_records_with_partner_and_transport_fields)
{
    const std::string cif = companyCif;
    auto notified = json(upload(fixture("declaration.xml"), testBase));
    std::string uit = notified["UIT"];
    auto failed = json(upload("<eTransport xmlns=\"mfp:anaf:dgti:eTransport:declaratie:v2\">"
                              "<stergere uit=\"NOSUCHUIT0000000\"/></eTransport>",
                              testBase));
    settled(notified["index_incarcare"].get<long long>(), testBase);
    settled(failed["index_incarcare"].get<long long>(), testBase);

    auto answer = get(Role::Api, testBase + "/lista/5/" + cif, bearer());
    auto list = json(answer);
    EXPECT_EQ(memberOrder(answer),
              (std::vector<std::string>{"mesaje", "serial", "cui", "titlu", "dateResponse",
                                        "ExecutionStatus", "trace_id"}));
    EXPECT_EQ(list["cui"], cif);
    EXPECT_EQ(list["titlu"], "Lista Mesaje disponibile din ultimele 5 zile");
    ASSERT_EQ(list["mesaje"].size(), 2u) << list.dump();

    const auto &ok = list["mesaje"][0];
    EXPECT_EQ(ok["tip"], "NOT");
    EXPECT_EQ(ok["stare"], "OK");
    EXPECT_EQ(ok["uit"], uit);
    EXPECT_EQ(ok["cod_decl"], 12345674);
    EXPECT_EQ(ok["ref_decl"], "F-1001/2");
    EXPECT_EQ(ok["post_avarie"], "N");
    EXPECT_EQ(ok["sursa"], "A");
    EXPECT_EQ(std::to_string(ok["id_incarcare"].get<long long>()).size(), 10u);
    EXPECT_EQ(ok["data_creare"].get<std::string>().size(), 14u);
    EXPECT_EQ(ok["data_modif"], ok["data_creare"]);
    EXPECT_EQ(ok["tip_op"], 30);
    EXPECT_EQ(ok["data_transp"], "20260330");
    EXPECT_EQ(ok["pc_tara"], "RO");
    EXPECT_EQ(ok["pc_cod"], "23456783");
    EXPECT_EQ(ok["pc_den"], "Agro & Co SRL");
    EXPECT_EQ(ok["tr_cod"], "12345674");
    EXPECT_EQ(ok["nr_veh"], "B123TVK");
    EXPECT_EQ(ok["nr_rem1"], "B456TVK");
    EXPECT_TRUE(ok["nr_rem2"].is_null());
    EXPECT_EQ(ok["nr_linii"], 1);
    EXPECT_EQ(ok["gr_tot_neta"], 20000.0);
    EXPECT_EQ(ok["gr_tot_bruta"], 20100.0);
    EXPECT_EQ(ok["val_tot"], 24000.0);
    EXPECT_FALSE(ok.contains("mesaje"));
    EXPECT_EQ(SandboxTest::keysInOrder(nlohmann::ordered_json::parse(answer->body)["mesaje"][0]),
              (std::vector<std::string>{"tip", "stare", "uit", "cod_decl", "ref_decl", "post_avarie",
                                        "sursa", "id_incarcare", "data_creare", "data_modif",
                                        "tip_op", "data_transp", "pc_tara", "pc_cod", "pc_den",
                                        "tr_tara", "tr_cod", "tr_den", "nr_veh", "nr_rem1",
                                        "nr_rem2", "nr_linii", "gr_tot_neta", "gr_tot_bruta",
                                        "val_tot"}));

    const auto &error = list["mesaje"][1];
    EXPECT_EQ(error["tip"], "DEL");
    EXPECT_EQ(error["stare"], "ERR");
    EXPECT_FALSE(error.contains("uit")) << "a refused declaration has no UIT";
    ASSERT_EQ(error["mesaje"].size(), 1u);
    EXPECT_EQ(error["mesaje"][0]["tip"], "ERR");
    EXPECT_FALSE(error["mesaje"][0]["mesaj"].get<std::string>().empty());
}

TEST_F(Etransport, list_refuses_bad_day_counts_and_says_when_there_is_nothing)
{
    struct Case {
        std::string target;
        std::string error;
    };
    const Case cases[] = {
        {base + "/lista/0/12345674", "Numarul de zile trebuie sa fie intre 1 si 60"},
        {base + "/lista/61/12345674", "Numarul de zile trebuie sa fie intre 1 si 60"},
        {base + "/lista/x/12345674", "Numarul de zile introdus= x nu este un numar intreg"},
        {base + "/lista/5/12a", "CIF introdus= 12a nu este un numar"},
        {testBase + "/lista/3/" + secondCif, "Nu exista mesaje in ultimele 3 zile"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        // The other company has declared nothing in the test environment.
        auto token = c.target.find(secondCif) == std::string::npos ? anaToken : raduToken;
        auto body = json(get(Role::Api, c.target, bearer(token)));
        EXPECT_EQ(body["ExecutionStatus"], 1);
        EXPECT_EQ(firstError(body), c.error);
    }
    EXPECT_EQ(get(Role::Api, base + "/lista//12345674", bearer())->status, 404);
}

TEST_F(Etransport, host_serves_only_a_token_or_a_qualified_client_certificate)
{
    const std::string target = base + "/stareMesaj/1";
    struct Case {
        const char *name;
        const char *certificate;
        httplib::Headers headers;
        int status; // 0: the handshake fails
    };
    const Case cases[] = {
        {"neither", "", {}, 401},
        {"unknown token", "", bearer("not-a-token"), 401},
        {"token", "", bearer(), 200},
        {"certificate", "ana", {}, 200},
        {"certificate of another authority", "foreign", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = client(Role::Etransport, c.certificate).Get(target, c.headers);
        if (c.status == 0) {
            EXPECT_FALSE(answer);
            continue;
        }
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, c.status);
    }
}

TEST_F(Etransport, another_companys_cif_and_uploads_are_refused)
{
    auto ours = json(upload(fixture("declaration.xml")));
    const std::string index = std::to_string(ours["index_incarcare"].get<long long>());
    struct Case {
        const char *name;
        const char *method;
        std::string target;
        std::string token;
        std::string error;
    };
    const Case cases[] = {
        {"upload for the other company", "POST", base + "/upload/ETRANSP/" + secondCif + "/2",
         anaToken, std::string("Nu aveti drept in SPV pentru CIF=") + secondCif},
        {"upload for ours by its operator", "POST", base + "/upload/ETRANSP/12345674/2", raduToken,
         "Nu aveti drept in SPV pentru CIF=12345674"},
        {"list of ours by its operator", "GET", base + "/lista/5/12345674", raduToken,
         "Nu aveti drept in SPV pentru CIF=12345674"},
        {"state of our upload by its operator", "GET", base + "/stareMesaj/" + index, raduToken,
         "Nu aveti dreptul de inteorgare pentru id_incarcare= " + index},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = std::string(c.method) == "GET"
                          ? get(Role::Api, c.target, bearer(c.token))
                          : post(Role::Api, c.target, fixture("declaration.xml"), "application/xml",
                                 bearer(c.token));
        ASSERT_TRUE(answer);
        auto body = json(answer);
        EXPECT_EQ(body["ExecutionStatus"], 1);
        EXPECT_EQ(firstError(body), c.error);
    }
    // The other company's operator declares for its own CIF.
    auto theirs = post(Role::Api, base + "/upload/ETRANSP/" + secondCif + "/2",
                       fixture("declaration.xml"), "application/xml", bearer(raduToken));
    EXPECT_EQ(json(theirs)["ExecutionStatus"], 0);
}

} // namespace
} // namespace tarvokin::sandbox::test
