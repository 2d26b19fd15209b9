#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox_fixture.h"

namespace tarvokin::sandbox::test {
namespace {

using Validation = SandboxTest;

struct Mutation {
    const char *rule;
    const char *from;
    const char *to;
};

// Replaces every occurrence; a mutation that finds nothing is a broken test.
std::string mutate(std::string xml, const Mutation &mutation)
{
    const std::string from = mutation.from, to = mutation.to;
    EXPECT_NE(xml.find(from), std::string::npos) << from;
    for (auto at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size()))
        xml.replace(at, from.size(), to);
    return xml;
}

nlohmann::json validate(const std::string &xml, Role role = Role::Public)
{
    auto answer = role == Role::Public
                      ? SandboxTest::client(Role::Public)
                            .Post("/prod/FCTEL/rest/validare/FACT1", xml, "text/plain")
                      : SandboxTest::client(Role::Api)
                            .Post("/prod/FCTEL/rest/validare/FACT1",
                                  {{"Authorization", "Bearer tvk-demo-at-ana"}}, xml, "text/plain");
    EXPECT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    return nlohmann::json::parse(answer->body);
}

// The client judges validity by the characters right after the opening brace.
TEST_F(Validation, valid_invoice_answers_stare_ok_first_on_both_hosts)
{
    for (Role role : {Role::Public, Role::Api}) {
        httplib::Headers headers = role == Role::Api ? bearer() : httplib::Headers{};
        auto answer = client(role).Post("/prod/FCTEL/rest/validare/FACT1",
                                        headers, fixture("invoice.xml"), "text/plain");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body.substr(0, 14), "{\"stare\":\"ok\",") << answer->body;
        EXPECT_TRUE(json(answer)["trace_id"].is_string());
    }
}

TEST_F(Validation, each_broken_rule_is_reported_with_its_identifier)
{
    const std::string invoice = fixture("invoice.xml");
    const Mutation mutations[] = {
        {"BR-RO-001", "CIUS-RO:1.0.1", "CIUS-RO:1.0.0"},
        {"BR-RO-010", "<cbc:ID>AF-0042</cbc:ID>", "<cbc:ID>AF-XLII</cbc:ID>"},
        {"BR-RO-020", "<cbc:InvoiceTypeCode>389", "<cbc:InvoiceTypeCode>381"},
        {"BR-RO-080", "<cbc:StreetName>Str. Lunga nr. 7</cbc:StreetName>", ""},
        {"BR-RO-090", "<cbc:CityName>SECTOR3</cbc:CityName>", ""},
        {"BR-RO-110", "<cbc:CountrySubentity>RO-CJ<", "<cbc:CountrySubentity>CJ<"},
        {"BR-RO-110", "<cbc:CountrySubentity>RO-B<", "<cbc:CountrySubentity>RO-XY<"},
        {"BR-RO-100", "<cbc:CityName>SECTOR3</cbc:CityName>", "<cbc:CityName>Bucuresti</cbc:CityName>"},
        {"BR-RO-120", "<cbc:CompanyID>RO12345674</cbc:CompanyID>", ""},
        {"BR-CO-10", "<cbc:LineExtensionAmount currencyID=\"RON\">255.00</cbc:LineExtensionAmount>\n    <cac:Item>",
         "<cbc:LineExtensionAmount currencyID=\"RON\">254.00</cbc:LineExtensionAmount>\n    <cac:Item>"},
        {"BR-CO-14", "<cbc:TaxAmount currencyID=\"RON\">75.45", "<cbc:TaxAmount currencyID=\"RON\">75.40"},
        {"BR-CO-15", "<cbc:TaxInclusiveAmount currencyID=\"RON\">630.45",
         "<cbc:TaxInclusiveAmount currencyID=\"RON\">630.00"},
        {"BR-CO-16", "<cbc:PayableAmount currencyID=\"RON\">630.45", "<cbc:PayableAmount currencyID=\"RON\">600"},
        {"BR-CO-17", "<cbc:TaxAmount currencyID=\"RON\">48.45", "<cbc:TaxAmount currencyID=\"RON\">48.50"},
        {"BR-DEC-23", "<cbc:LineExtensionAmount currencyID=\"RON\">300.00</cbc:LineExtensionAmount>\n    <cac:Item>",
         "<cbc:LineExtensionAmount currencyID=\"RON\">300.001</cbc:LineExtensionAmount>\n    <cac:Item>"},
        {"BR-16", "cac:InvoiceLine", "cac:Ignored"},
    };
    for (const auto &mutation : mutations) {
        SCOPED_TRACE(mutation.rule);
        auto answer = validate(mutate(invoice, mutation));
        EXPECT_EQ(answer["stare"], "nok");
        std::string all;
        for (const auto &message : answer["Messages"])
            all += message["message"].get<std::string>() + "\n";
        EXPECT_NE(all.find("E: validari globale SCHEMATRON eroare: [" + std::string(mutation.rule) +
                           "]-"),
                  std::string::npos)
            << all;
    }
}

// CIUS-RO rules are reported under their family, in Romanian and then in English after "#",
// seller and buyer alike; EN 16931 rules with the European text.
TEST_F(Validation, rules_carry_anafs_texts)
{
    const std::string invoice = fixture("invoice.xml");
    auto total = validate(mutate(invoice, {"", "<cbc:TaxInclusiveAmount currencyID=\"RON\">630.45",
                                           "<cbc:TaxInclusiveAmount currencyID=\"RON\">630.00"}));
    EXPECT_EQ(total["Messages"][0]["message"],
              "E: validari globale SCHEMATRON eroare: [BR-CO-15]-Invoice total amount with VAT (BT-112) = "
              "Invoice total amount without VAT (BT-109) + Invoice total VAT amount (BT-110).");
    auto noStreets = validate(mutate(mutate(invoice, {"", "<cbc:StreetName>Str. Lunga nr. 7</cbc:StreetName>", ""}),
                                     {"", "<cbc:StreetName>Str. Fabricii nr. 46</cbc:StreetName>", ""}));
    std::vector<std::string> messages;
    for (const auto &message : noStreets["Messages"])
        messages.push_back(message["message"]);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "E: validari globale SCHEMATRON eroare: [BR-RO-080]-Adresa Vanzatorului - Linia 1 "
                            "(BT-35) trebuie furnizata.\n\t\t\t\t\t\t\t#Seller address line 1(BT-35) must be "
                            "provided.",
                            "E: validari globale SCHEMATRON eroare: [BR-RO-080]-Adresa Cumparatorului - Linia 1 "
                            "(BT-50) trebuie furnizata.\n\t\t\t\t\t\t\t#Buyer address line 1(BT-50) must be "
                            "provided."}));
    auto county = validate(mutate(invoice, {"", "<cbc:CountrySubentity>RO-CJ<", "<cbc:CountrySubentity>CJ<"}));
    EXPECT_EQ(county["Messages"][0]["message"],
              "E: validari globale SCHEMATRON eroare: [BR-RO-110]-Daca Codul tarii Vanzatorului (BT-40) este RO, "
              "atunci Subdiviziunea tarii Vanzatorului (BT-39) trebuie sa fie codificata folosind lista de coduri "
              "ISO 3166-2:RO (ex. \"RO-B\" pentru Municipiul Bucuresti, \"RO-AB\" pentru judetul Alba...).\n\t\t\t\t"
              "#If the Seller's country Code (BT-40) is RO, then the Seller's country subdivision (BT-39) must be "
              "coded using the ISO 3166-2: RO code list (ex. \"RO-B\" for Bucharest, \"RO-AB\" for Alba County...).");
}

TEST_F(Validation, credit_note_with_381_passes_and_invoice_kinds_are_accepted)
{
    const std::string invoice = fixture("invoice.xml");
    for (const char *code : {"380", "384", "389", "751"}) {
        SCOPED_TRACE(code);
        auto answer = validate(mutate(invoice, {"", "<cbc:InvoiceTypeCode>389",
                                                (std::string("<cbc:InvoiceTypeCode>") + code).c_str()}));
        EXPECT_EQ(answer["stare"], "ok") << answer.dump();
    }
    std::string credit = invoice;
    for (auto [from, to] : {std::pair{"Invoice-2", "CreditNote-2"}, {"<Invoice ", "<CreditNote "},
                            {"</Invoice>", "</CreditNote>"}, {"InvoiceTypeCode>389", "CreditNoteTypeCode>381"},
                            {"</cbc:InvoiceTypeCode>", "</cbc:CreditNoteTypeCode>"}}) {
        while (credit.find(from) != std::string::npos)
            credit.replace(credit.find(from), std::string(from).size(), to);
    }
    while (credit.find("InvoiceLine") != std::string::npos)
        credit.replace(credit.find("InvoiceLine"), 11, "CreditNoteLine");
    while (credit.find("InvoicedQuantity") != std::string::npos)
        credit.replace(credit.find("InvoicedQuantity"), 16, "CreditedQuantity");
    EXPECT_EQ(validate(credit)["stare"], "ok") << validate(credit).dump();
}

TEST_F(Validation, bodies_that_are_no_invoice_or_too_large_get_nok_not_a_failure)
{
    for (const std::string &body : {std::string("not xml at all"), std::string(""),
                                    std::string("<Invoice><unclosed></Invoice>"),
                                    std::string(5 * 1024 * 1024 + 1, 'x')}) {
        SCOPED_TRACE(body.substr(0, 30));
        auto answer = validate(body);
        EXPECT_EQ(answer["stare"], "nok");
        ASSERT_FALSE(answer["Messages"].empty());
    }
    EXPECT_EQ(validate(std::string(5 * 1024 * 1024 + 1, 'x'))["Messages"][0]["message"],
              "Marime fisier transmis mai mare de 5 MB.");
    auto wrongStandard = client(Role::Public).Post("/prod/FCTEL/rest/validare/XYZ",
                                                   fixture("invoice.xml"), "text/plain");
    EXPECT_EQ(json(wrongStandard)["stare"], "nok");
    EXPECT_EQ(wrongStandard->body.rfind("{\"stare\":\"nok\",\"Messages\":[", 0), 0u)
        << wrongStandard->body;
    EXPECT_EQ(json(wrongStandard)["Messages"][0]["message"],
              "Valorile acceptate pentru parametrul standard sunt FACT1 si FCN");
}

struct ServiceAddress {
    Role role;
    const char *path;
    int status;
};

// The fixture invoice posted to `address`, with the operator's token on the api host.
httplib::Result postInvoice(const ServiceAddress &address)
{
    return SandboxTest::client(address.role)
        .Post(address.path, address.role == Role::Api ? SandboxTest::bearer() : httplib::Headers{},
              SandboxTest::fixture("invoice.xml"), "text/plain");
}

TEST_F(Validation, validation_and_conversion_are_served_under_prod_only)
{
    const ServiceAddress cases[] = {
        {Role::Public, "/prod/FCTEL/rest/validare/FACT1", 200},
        {Role::Public, "/test/FCTEL/rest/validare/FACT1", 404},
        {Role::Public, "/prod/FCTEL/rest/transformare/FACT1/DA", 200},
        {Role::Public, "/prod/FCTEL/rest/transformare/FCN", 200},
        {Role::Public, "/test/FCTEL/rest/transformare/FACT1/DA", 404},
        {Role::Api, "/prod/FCTEL/rest/validare/FCN", 200},
        {Role::Api, "/test/FCTEL/rest/validare/FACT1", 404},
        {Role::Api, "/prod/FCTEL/rest/transformare/FACT1", 200},
        {Role::Api, "/test/FCTEL/rest/transformare/FACT1", 404},
        {Role::Api, "/test/FCTEL/rest/transformare/FACT1/DA", 404},
    };
    for (const auto &address : cases) {
        SCOPED_TRACE(address.path);
        auto answer = postInvoice(address);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, address.status);
        if (address.status == 404) {
            EXPECT_EQ(json(answer)["error"], "Not Found");
        }
    }
}

TEST_F(Validation, a_path_without_a_standard_gets_the_applications_404)
{
    const ServiceAddress cases[] = {
        {Role::Public, "/prod/FCTEL/rest/validare", 404},
        {Role::Public, "/prod/FCTEL/rest/transformare", 404},
        {Role::Api, "/prod/FCTEL/rest/validare", 404},
        {Role::Api, "/prod/FCTEL/rest/transformare", 404},
    };
    for (const auto &address : cases) {
        SCOPED_TRACE(address.path);
        auto answer = postInvoice(address);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, address.status);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(memberOrder(answer),
                  (std::vector<std::string>{"timestamp", "status", "error", "message", "path"}));
        auto body = json(answer);
        EXPECT_EQ(body["status"], 404);
        EXPECT_EQ(body["error"], "Not Found");
        EXPECT_EQ(body["path"], address.path);
    }
}

} // namespace
} // namespace tarvokin::sandbox::test
