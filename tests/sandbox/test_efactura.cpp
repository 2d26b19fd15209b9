#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/realistic_state.h"
#include "sandbox_fixture.h"

namespace tarvokin::sandbox::test {
namespace {

using Efactura = SandboxTest;

const std::string uploadPath = "/test/FCTEL/rest/upload";

std::string broken(std::string xml)
{
    // Street of the seller gone and a total that no longer adds up.
    auto street = xml.find("<cbc:StreetName>Str. Lunga nr. 7</cbc:StreetName>");
    xml.erase(street, std::string("<cbc:StreetName>Str. Lunga nr. 7</cbc:StreetName>").size());
    auto payable = xml.find("<cbc:PayableAmount currencyID=\"RON\">630.45");
    xml.replace(payable, std::string("<cbc:PayableAmount currencyID=\"RON\">630.45").size(),
                "<cbc:PayableAmount currencyID=\"RON\">630.40");
    return xml;
}

TEST_F(Efactura, accepted_upload_is_in_processing_then_ok_and_lists_a_sent_invoice)
{
    const std::string invoice = freshInvoice();
    auto upload = post(Role::Api, uploadPath + "?standard=UBL&cif=12345674&autofactura=DA",
                       invoice, "application/xml", bearer());
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 200);
    auto answer = xmlAttributes(upload->body);
    EXPECT_EQ(answer["xmlns"], "mfp:anaf:dgti:spv:respUploadFisier:v1");
    EXPECT_EQ(answer["ExecutionStatus"], "0");
    EXPECT_EQ(answer["dateResponse"].size(), 12u);
    EXPECT_FALSE(answer["index_incarcare"].empty());
    EXPECT_EQ(answer.count("Errors"), 0u);
    const std::string index = answer["index_incarcare"];

    auto first = get(Role::Api, "/test/FCTEL/rest/stareMesaj?id_incarcare=" + index, bearer());
    ASSERT_TRUE(first);
    auto pending = xmlAttributes(first->body);
    EXPECT_EQ(pending["xmlns"], "mfp:anaf:dgti:efactura:stareMesajFactura:v1");
    EXPECT_EQ(pending["stare"], "in prelucrare");
    EXPECT_EQ(pending.count("id_descarcare"), 0u);

    auto settled = settledState("test", index);
    EXPECT_EQ(settled["stare"], "ok");
    ASSERT_FALSE(settled["id_descarcare"].empty());

    // "prod" knows nothing of a "test" upload.
    auto prod = get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=" + index, bearer());
    EXPECT_EQ(xmlAttributes(prod->body)["Errors"], "Nu exista factura cu id_incarcare= " + index);

    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + settled["id_descarcare"],
                        bearer());
    ASSERT_TRUE(download);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/zip");
    auto entries = unzip(download->body);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[index + ".xml"], invoice);
    // The signature as ANAF's: standalone="no", the signer's certificate inside.
    const std::string signature = entries["semnatura_" + index + ".xml"];
    EXPECT_EQ(signature.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", 0), 0u)
        << signature;
    std::ifstream caFile(sandbox().caFile());
    std::string certificate((std::istreambuf_iterator<char>(caFile)), std::istreambuf_iterator<char>());
    certificate = certificate.substr(certificate.find('\n') + 1);
    certificate = certificate.substr(0, certificate.find("-----END"));
    certificate.erase(std::remove(certificate.begin(), certificate.end(), '\n'), certificate.end());
    EXPECT_NE(signature.find("<X509Certificate>" + certificate + "</X509Certificate>"),
              std::string::npos)
        << signature;
}

TEST_F(Efactura, refused_invoice_turns_nok_and_its_message_carries_the_rule_errors)
{
    auto upload = post(Role::Api, "/test/FCTEL/rest/uploadb2c?standard=UBL&cif=12345674",
                       broken(freshInvoice()), "application/xml", bearer());
    ASSERT_TRUE(upload);
    const std::string index = xmlAttributes(upload->body)["index_incarcare"];
    ASSERT_FALSE(index.empty()) << upload->body;

    auto settled = settledState("test", index);
    EXPECT_EQ(settled["stare"], "nok");
    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + settled["id_descarcare"],
                        bearer());
    auto entries = unzip(download->body);
    ASSERT_EQ(entries.size(), 2u);
    const std::string &errors = entries[index + ".xml"];
    EXPECT_NE(errors.find("xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\""), std::string::npos);
    EXPECT_NE(errors.find("Index_incarcare=\"" + index + "\""), std::string::npos);
    EXPECT_NE(errors.find("Cif_emitent=\"12345674\""), std::string::npos);
    EXPECT_NE(errors.find("[BR-RO-080]"), std::string::npos) << errors;
    EXPECT_NE(errors.find("[BR-CO-16]"), std::string::npos) << errors;

    auto list = get(Role::Api, "/test/FCTEL/rest/listaMesajeFactura?zile=1&cif=12345674&filtru=E",
                    bearer());
    const nlohmann::json messages = json(list)["mesaje"];
    bool listed = false;
    for (const auto &message : messages)
        listed = listed || (message["id_solicitare"] == index && message["tip"] == "ERORI FACTURA");
    EXPECT_TRUE(listed) << list->body;
}

struct UploadRefusal {
    const char *query;
    std::string body;
    int status;
    const char *message; // start of the errorMessage of the XML answer, or the JSON "message" of a 400
};

TEST_F(Efactura, upload_refusals_answer_in_anafs_shapes)
{
    const std::string invoice = fixture("invoice.xml");
    const std::string sax = "Fisierul transmis nu este valid. org.xml.sax.SAXParseException; ";
    const UploadRefusal cases[] = {
        {"?cif=12345674", invoice, 400, "Parametrii standard si cif sunt obligatorii"},
        {"?standard=UBL", invoice, 400, "Parametrii standard si cif sunt obligatorii"},
        {"?standard=UBL&cif=12345674", "", 400,
         "Trebuie sa aveti atasat in request un fisier de tip xml"},
        {"?standard=XYZ&cif=12345674", invoice, 200,
         "Valorile acceptate pentru parametrul standard sunt UBL, CN, CII sau RASP"},
        {"?standard=UBL&cif=RO12345674", invoice, 200, "CIF introdus= RO12345674 nu este un numar"},
        {"?standard=UBL&cif=12345674&extern=NU", invoice, 200,
         "Daca parametrul extern trebuie completat, valoarea acceptata este DA"},
        {"?standard=UBL&cif=12345674&autofactura=NU", invoice, 200,
         "Daca parametrul autofacturare trebuie completat, valoarea acceptata este DA"},
        {"?standard=CN&cif=12345674", invoice, 200, sax.c_str()},
        {"?standard=UBL&cif=12345674", "this is not xml", 200, sax.c_str()},
        {"?standard=UBL&cif=12345674", std::string(10 * 1024 * 1024 + 1, ' '), 200,
         "Marime fisier transmis mai mare de 10 MB."},
    };
    for (const auto &refusal : cases) {
        SCOPED_TRACE(refusal.query + std::string(" / ") + refusal.body.substr(0, 20));
        auto answer = post(Role::Api, uploadPath + refusal.query, refusal.body, "application/xml",
                           bearer());
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, refusal.status);
        if (refusal.status == 400) {
            EXPECT_EQ(answer->body.rfind("{\"timestamp\":", 0), 0u) << answer->body;
            EXPECT_EQ(json(answer)["message"], refusal.message);
            EXPECT_EQ(json(answer)["status"], 400);
            EXPECT_EQ(json(answer)["error"], "Bad Request");
            continue;
        }
        auto attributes = xmlAttributes(answer->body);
        EXPECT_EQ(attributes["ExecutionStatus"], "1");
        EXPECT_EQ(attributes.count("index_incarcare"), 0u);
        EXPECT_EQ(attributes["Errors"].rfind(refusal.message, 0), 0u) << attributes["Errors"];
    }
}

struct WrongDocument {
    const char *standard;
    std::string body;
    const char *element; // as the schema error names it
    const char *position; // just past the root's start tag, columns counted from 1
};

TEST_F(Efactura, document_not_of_the_declared_standard_is_refused_at_upload_with_a_schema_error)
{
    const std::string invoice = fixture("invoice.xml");
    const std::string creditNote =
        "<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\">\n"
        "<ID>1</ID></CreditNote>";
    const WrongDocument cases[] = {
        {"UBL", "<Order xmlns=\"urn:x\"><ID>1</ID></Order>", "Order",
         "lineNumber: 1; columnNumber: 22"},
        {"UBL", creditNote, "CreditNote", "lineNumber: 1; columnNumber: 79"},
        {"CN", invoice, "Invoice", "lineNumber: 4; columnNumber: 91"},
        {"UBL", "<Invoice xmlns=\"urn:other\"/>", "Invoice", "lineNumber: 1; columnNumber: 29"},
        {"RASP", invoice, "Invoice", "lineNumber: 4; columnNumber: 91"},
        {"CII", invoice, "Invoice", "lineNumber: 4; columnNumber: 91"},
    };
    for (const auto &wrong : cases) {
        SCOPED_TRACE(std::string(wrong.standard) + " / " + wrong.element);
        auto answer = post(Role::Api,
                           uploadPath + "?cif=12345674&standard=" + wrong.standard, wrong.body,
                           "application/xml", bearer());
        auto attributes = xmlAttributes(answer->body);
        EXPECT_EQ(attributes["ExecutionStatus"], "1");
        EXPECT_EQ(attributes.count("index_incarcare"), 0u);
        EXPECT_EQ(attributes["Errors"],
                  "Fisierul transmis nu este valid. org.xml.sax.SAXParseException; " +
                      std::string(wrong.position) +
                      "; cvc-elt.1.a: Cannot find the declaration of element '" + wrong.element +
                      "'.");
    }
}

TEST_F(Efactura, the_same_invoice_uploaded_twice_ends_nok_naming_the_first_upload)
{
    const std::string invoice = freshInvoice();
    const std::string day = BucharestClock::compact(BucharestClock::now());
    const std::string first = uploadTest("?standard=UBL&cif=12345674&autofactura=DA", invoice);
    const std::string second = uploadTest("?standard=UBL&cif=12345674&autofactura=DA", invoice);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(settledState("test", first)["stare"], "ok");
    auto settled = settledState("test", second);
    EXPECT_EQ(settled["stare"], "nok");
    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + settled["id_descarcare"],
                        bearer());
    const std::string errors = unzip(download->body)[second + ".xml"];
    EXPECT_NE(errors.find("errorMessage=\"Factura a mai fost transmisa anterior cu index=" + first +
                          " si data incarcare=" + day.substr(0, 4) + "-" + day.substr(4, 2) +
                          "-" + day.substr(6, 2) + "\""),
              std::string::npos)
        << errors;

    // Another number is another invoice.
    EXPECT_EQ(settledState("test", uploadTest("?standard=UBL&cif=12345674&autofactura=DA",
                                              freshInvoice()))["stare"],
              "ok");
}

TEST_F(Efactura, state_query_errors_for_unknown_and_malformed_indexes)
{
    auto unknown = get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=424242", bearer());
    EXPECT_EQ(xmlAttributes(unknown->body)["Errors"], "Nu exista factura cu id_incarcare= 424242");
    auto malformed = get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=12a", bearer());
    EXPECT_EQ(xmlAttributes(malformed->body)["Errors"],
              "Id_incarcare introdus= 12a nu este un numar intreg");
    auto missing = get(Role::Api, "/prod/FCTEL/rest/stareMesaj", bearer());
    EXPECT_EQ(missing->status, 400);
}

TEST_F(Efactura, message_list_pages_over_the_window_without_overlap)
{
    const long long end = nowMillis() - 1000;
    const long long start = end - 60LL * 24 * 3600 * 1000 + 9000;
    auto page = [&](int number) {
        return get(Role::Api,
                   "/prod/FCTEL/rest/listaMesajePaginatieFactura?startTime=" +
                       std::to_string(start) + "&endTime=" + std::to_string(end) +
                       "&cif=12345674&pagina=" + std::to_string(number),
                   bearer());
    };
    std::set<std::string> ids;
    for (int number = 1; number <= 3; ++number) {
        auto answer = page(number);
        ASSERT_TRUE(answer);
        auto body = json(answer);
        EXPECT_EQ(body["numar_total_pagini"], 3);
        EXPECT_EQ(body["numar_total_inregistrari"], receivedInvoices);
        EXPECT_EQ(body["numar_total_inregistrari_per_pagina"], pageSize);
        EXPECT_EQ(body["index_pagina_curenta"], number);
        EXPECT_EQ(body["cui"], companyCif);
        EXPECT_EQ(body["numar_inregistrari_in_pagina"], body["mesaje"].size());
        EXPECT_EQ(body["mesaje"].size(), number < 3 ? 5u : 2u);
        for (const auto &message : body["mesaje"]) {
            EXPECT_EQ(message["tip"], "FACTURA PRIMITA");
            EXPECT_EQ(message["cif"], companyCif);
            EXPECT_EQ(message["data_creare"].get<std::string>().size(), 12u);
            for (const char *member : {"id", "id_solicitare", "detalii"})
                EXPECT_TRUE(message[member].is_string()) << member;
            ids.insert(message["id"].get<std::string>());
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(receivedInvoices));

    auto beyond = json(page(4));
    EXPECT_EQ(beyond["eroare"], "Pagina solicitata 4 este mai mare decat numarul toatal de pagini 3");
    EXPECT_EQ(beyond["titlu"], "Lista Mesaje");
}

TEST_F(Efactura, message_list_errors_for_empty_window_old_start_foreign_cif_and_bad_values)
{
    const long long now = nowMillis();
    auto list = [&](long long start, long long end, const std::string &cif, const std::string &page) {
        return json(get(Role::Api,
                        "/prod/FCTEL/rest/listaMesajePaginatieFactura?startTime=" +
                            std::to_string(start) + "&endTime=" + std::to_string(end) +
                            "&cif=" + cif + "&pagina=" + page,
                        bearer()));
    };
    EXPECT_EQ(list(now - 60000, now, companyCif, "1")["eroare"],
              "Nu exista mesaje in intervalul selectat");
    std::string old = list(now - 61LL * 24 * 3600 * 1000, now, companyCif, "1")["eroare"];
    EXPECT_NE(old.find("nu poate fi mai vechi de 60 de zile"), std::string::npos) << old;
    EXPECT_EQ(list(now - 60000, now, "87654321", "1")["eroare"],
              "Nu aveti drept in SPV pentru CIF=87654321");
    EXPECT_EQ(list(now - 60000, now, "12x", "1")["eroare"],
              "CIF introdus= 12x nu este un numar sau nu are o valoare acceptata de sistem");
    EXPECT_TRUE(list(now - 60000, now, companyCif, "zero").contains("eroare"));
    auto missing = get(Role::Api, "/prod/FCTEL/rest/listaMesajePaginatieFactura?cif=1&pagina=1",
                       bearer());
    EXPECT_EQ(missing->status, 400);
}

TEST_F(Efactura, download_of_a_received_invoice_and_of_unknown_ids)
{
    auto zip = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900001", bearer());
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->get_header_value("Content-Type"), "application/zip");
    auto entries = unzip(zip->body);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries.count("5000900001.xml"), 1u);
    ASSERT_EQ(entries.count("semnatura_5000900001.xml"), 1u);
    EXPECT_NE(entries["5000900001.xml"].find("<cbc:CompanyID>RO12345674</cbc:CompanyID>"),
              std::string::npos);

    auto unknown = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=21", bearer());
    EXPECT_EQ(unknown->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(json(unknown),
              (nlohmann::json{{"eroare", "Pentru id=21 nu exista inregistrata nici o factura"},
                              {"titlu", "Descarcare mesaj"}}));
    auto malformed = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=abc", bearer());
    EXPECT_EQ(json(malformed)["eroare"], "Id descarcare introdus= abc nu este un numar intreg");
}

TEST_F(Efactura, pdf_conversion_on_the_api_and_the_public_host)
{
    auto api = post(Role::Api, "/prod/FCTEL/rest/transformare/FACT1", fixture("invoice.xml"),
                    "text/plain", bearer());
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    EXPECT_EQ(api->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(api->body.rfind("%PDF-", 0), 0u);

    auto publicHost = post(Role::Public, "/prod/FCTEL/rest/transformare/FACT1/DA",
                           broken(fixture("invoice.xml")), "text/plain");
    ASSERT_TRUE(publicHost);
    EXPECT_EQ(publicHost->body.rfind("%PDF-", 0), 0u) << "DA converts without validating";

    auto invalid = post(Role::Api, "/prod/FCTEL/rest/transformare/FACT1",
                        broken(fixture("invoice.xml")), "text/plain", bearer());
    EXPECT_EQ(invalid->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(json(invalid)["stare"], "nok");

    auto noStandard = post(Role::Public, "/prod/FCTEL/rest/transformare//DA",
                           fixture("invoice.xml"), "text/plain");
    EXPECT_EQ(json(noStandard)["stare"], "nok");
    auto notXml = post(Role::Public, "/prod/FCTEL/rest/transformare/FACT1/DA", "%%%", "text/plain");
    EXPECT_EQ(json(notXml)["stare"], "nok");

    // Without "/DA" the public host validates first, then converts.
    auto validated = post(Role::Public, "/prod/FCTEL/rest/transformare/FACT1",
                          fixture("invoice.xml"), "text/plain");
    EXPECT_EQ(validated->get_header_value("Content-Type"), "application/pdf");
    auto refused = post(Role::Public, "/prod/FCTEL/rest/transformare/FACT1",
                        broken(fixture("invoice.xml")), "text/plain");
    EXPECT_EQ(json(refused)["stare"], "nok");
}

std::string uploadAs(const std::string &token, const std::string &cif)
{
    return SandboxTest::uploadTest("?standard=UBL&cif=" + cif, SandboxTest::freshInvoice(), token);
}

TEST_F(Efactura, another_companys_operator_is_refused_every_operation_on_the_demo_cif)
{
    const std::string index = uploadAs(anaToken, companyCif);
    ASSERT_FALSE(index.empty());
    const std::string messageId = settledState("test", index)["id_descarcare"];
    ASSERT_FALSE(messageId.empty());
    const auto radu = bearer(raduToken);

    auto upload = xmlAttributes(post(Role::Api, uploadPath + "?standard=UBL&cif=12345674",
                                     fixture("invoice.xml"), "application/xml", radu)
                                    ->body);
    EXPECT_EQ(upload["ExecutionStatus"], "1");
    EXPECT_EQ(upload["Errors"], "Nu aveti drept in SPV pentru CIF=12345674");
    EXPECT_EQ(upload.count("index_incarcare"), 0u);

    auto state = get(Role::Api, "/test/FCTEL/rest/stareMesaj?id_incarcare=" + index, radu);
    EXPECT_EQ(xmlAttributes(state->body)["Errors"],
              "Nu aveti dreptul de inteorgare pentru id_incarcare= " + index);
    EXPECT_EQ(xmlAttributes(state->body).count("stare"), 0u);

    const std::string window = "startTime=" + std::to_string(nowMillis() - 3600000) +
                               "&endTime=" + std::to_string(nowMillis() - 1000);
    auto page = get(Role::Api,
                    "/test/FCTEL/rest/listaMesajePaginatieFactura?" + window +
                        "&cif=12345674&pagina=1",
                    radu);
    EXPECT_EQ(json(page)["eroare"], "Nu aveti drept in SPV pentru CIF=12345674");
    auto days = get(Role::Api, "/test/FCTEL/rest/listaMesajeFactura?zile=5&cif=12345674", radu);
    EXPECT_EQ(json(days)["eroare"], "Nu aveti drept in SPV pentru CIF=12345674");

    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + messageId, radu);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(json(download), (nlohmann::json{{"eroare", "Nu aveti dreptul sa descarcati acesta factura"},
                                              {"titlu", "Descarcare mesaj"}}));
    auto received = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900001", radu);
    EXPECT_EQ(json(received)["eroare"], "Nu aveti dreptul sa descarcati acesta factura");
}

TEST_F(Efactura, each_company_works_on_its_own_cif_and_not_the_others)
{
    // The second company's operator uploads, queries and lists for its own CIF ...
    const std::string index = uploadAs(raduToken, secondCif);
    ASSERT_FALSE(index.empty());
    auto settled = settledState("test", index, raduToken);
    EXPECT_EQ(settled["stare"], "ok");
    auto list = get(Role::Api, std::string("/test/FCTEL/rest/listaMesajeFactura?zile=1&cif=") + secondCif,
                    bearer(raduToken));
    EXPECT_EQ(json(list)["mesaje"].size(), 1u) << list->body;
    auto download = get(Role::Api, "/test/FCTEL/rest/descarcare?id=" + settled["id_descarcare"],
                        bearer(raduToken));
    EXPECT_EQ(unzip(download->body).size(), 2u);

    // ... which the demo company's operators may not touch.
    auto upload = xmlAttributes(post(Role::Api, uploadPath + "?standard=UBL&cif=" + secondCif,
                                     fixture("invoice.xml"), "application/xml", bearer())
                                    ->body);
    EXPECT_EQ(upload["Errors"], std::string("Nu aveti drept in SPV pentru CIF=") + secondCif);
    auto state = get(Role::Api, "/test/FCTEL/rest/stareMesaj?id_incarcare=" + index,
                     bearer("tvk-demo-at-ion"));
    EXPECT_EQ(xmlAttributes(state->body)["Errors"],
              "Nu aveti dreptul de inteorgare pentru id_incarcare= " + index);
}

TEST_F(Efactura, client_certificate_acts_as_its_operator)
{
    auto ana = client(Role::ApiCert, "ana")
                   .Get("/prod/FCTEL/rest/listaMesajeFactura?zile=60&cif=12345674");
    ASSERT_TRUE(ana);
    EXPECT_TRUE(json(ana).contains("mesaje")) << ana->body;
    auto foreignCif = client(Role::ApiCert, "ion")
                          .Get(std::string("/prod/FCTEL/rest/listaMesajeFactura?zile=60&cif=") + secondCif);
    EXPECT_EQ(json(foreignCif)["eroare"], std::string("Nu aveti drept in SPV pentru CIF=") + secondCif);
}

struct TokenCase {
    const char *name;
    httplib::Headers headers;
    int status;
    bool invalidToken; // WWW-Authenticate carries error="invalid_token"
};

TEST_F(Efactura, missing_unknown_and_expired_tokens_get_401_with_the_bearer_challenge)
{
    // A token issued by the authorization server, then left to expire.
    const std::int64_t past = nowMillis() - 2LL * RealisticState::tokenLifetimeSeconds * 1000;
    auto code = sandbox().state().newAuthorizationCode("66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef",
                                                       "https://127.0.0.1/cb");
    auto expired = sandbox().state().redeemCode(code, "66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef",
                                                past);
    ASSERT_TRUE(expired);
    const TokenCase cases[] = {
        {"no header", {}, 401, false},
        {"unknown token", bearer("tvk-nobody"), 401, true},
        {"expired token", bearer(expired->accessToken), 401, true},
        {"basic instead of bearer", {{"Authorization", "Basic YTpi"}}, 401, false},
    };
    for (const auto &token : cases) {
        SCOPED_TRACE(token.name);
        auto answer = get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=1", token.headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, token.status);
        EXPECT_EQ(json(answer), (nlohmann::json{{"message", "Unauthorized"}, {"status", "401"}}));
        const std::string challenge = answer->get_header_value("WWW-Authenticate");
        EXPECT_EQ(challenge.rfind("Bearer ", 0), 0u) << challenge;
        EXPECT_EQ(challenge.find("error=\"invalid_token\"") != std::string::npos, token.invalidToken)
            << challenge;
    }
    // A 403 is still what a test scripts when it wants one.
    sandbox().script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", AnafAnswers::forbidden());
    EXPECT_EQ(get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=1", bearer())->status, 403);
}

} // namespace
} // namespace tarvokin::sandbox::test
