// Every invoice the company database generates, checked by the official business rules: CEN's
// EN 16931 rules and ANAF's CIUS-RO rules, run by validate-ubl (Java and Saxon) from the shared
// validation folder beside the clone. The demo documents and a set of edge documents made here
// must pass with no fatal finding; documents whose data cannot make such an invoice are refused by
// the generators, naming the document and what is missing.
#include "routines_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>

using namespace routines_test;

namespace {

namespace fs = std::filesystem;

const fs::path kValidator = fs::path(TARVOKIN_VALIDATION_DIR) / "validate-ubl";

// What validate-ubl found in one file: the number of fatal findings and their lines.
struct Verdict {
    int fatal = -1;
    std::string findings;
};

// A folder under /tmp for the files of one check, removed with the object.
struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/tarvokin-official-rules-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a folder under /tmp");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string shellQuoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs validate-ubl once over the given invoices (name -> XML) and returns its verdict per name.
// Fails the test when the validator itself cannot run (no Java, no Saxon: exit status 3).
std::map<std::string, Verdict> validate(const std::map<std::string, std::string> &invoices) {
    TempFolder folder;
    std::string command = shellQuoted(kValidator.string());
    for (const auto &[name, xml] : invoices) {
        fs::path file = folder.path / (name + ".xml");
        std::ofstream(file, std::ios::binary) << xml;
        command += " " + shellQuoted(file.string());
    }
    command += " 2>&1";
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot start " + kValidator.string());
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    int status = pclose(pipe);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(code == 0 || code == 1) << "validate-ubl could not check the invoices (exit " << code << "):\n"
                                        << output;

    std::map<std::string, Verdict> verdicts;
    static const std::regex fileLine(R"(^(.*)\.xml: (\d+) fatal, (\d+) warning$)");
    std::stringstream lines(output);
    std::string line;
    Verdict *current = nullptr;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, fileLine)) {
            std::string name = fs::path(m[1].str()).filename().string();
            current = &verdicts[name];
            current->fatal = std::stoi(m[2].str());
        } else if (current != nullptr) {
            current->findings += line + "\n";
        }
    }
    return verdicts;
}

// Checks that each invoice has a verdict with no fatal finding.
void expectAccepted(const std::map<std::string, std::string> &invoices) {
    auto verdicts = validate(invoices);
    for (const auto &[name, xml] : invoices) {
        auto v = verdicts.find(name);
        if (v == verdicts.end()) {
            ADD_FAILURE() << name << ": no verdict from validate-ubl";
            continue;
        }
        EXPECT_EQ(v->second.fatal, 0) << name << ":\n" << v->second.findings;
    }
}

// A file name for an invoice: the generator's side and the document's key, without characters a
// file name or the validator's report would mangle.
std::string fileName(const std::string &side, const std::string &tip, const std::string &nr, const std::string &data) {
    std::string out = side + "-" + tip + "-" + nr + "-" + data;
    for (char &c : out)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    return out;
}

class OfficialRules : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kValidator))
            GTEST_SKIP() << "skipped: " << kValidator.string()
                         << " is absent, so the official EN 16931 and CIUS-RO rules cannot run here "
                            "(the shared validation folder is expected beside the clone)";
    }

    // The self-billed and the own invoice of every document whose number matches the pattern.
    std::map<std::string, std::string> invoicesOf(const std::string &pattern) {
        Rows r = db.exec(
            "SELECT d.data_doc::text, d.tip_doc, d.nr_doc,"
            "       o_gen_xml_efactura_furn(d.data_doc, d.tip_doc, d.nr_doc),"
            "       o_gen_xml_efactura(d.data_doc, d.tip_doc, d.nr_doc)"
            "  FROM doc d JOIN partener p ON p.partener = d.partener"
            " WHERE d.nr_doc LIKE $1 ORDER BY 1, 2, 3",
            {pattern});
        std::map<std::string, std::string> out;
        for (int i = 0; i < r.size(); ++i) {
            out[fileName("furn", r.text(i, 1), r.text(i, 2), r.text(i, 0))] = r.text(i, 3);
            out[fileName("own", r.text(i, 1), r.text(i, 2), r.text(i, 0))] = r.text(i, 4);
        }
        return out;
    }

    Db db;
};

TEST_F(OfficialRules, every_demo_document_makes_invoices_the_official_rules_accept)
{
    auto invoices = invoicesOf("%");
    ASSERT_GE(invoices.size(), 120u);
    expectAccepted(invoices);
}

// The edge documents: each VAT category with the data it needs, a credit note, other currencies
// with a long exchange rate, every reference field filled, a long remark, rounding at half a cent
// in lines and in VAT, a Bucharest partner and natural persons.
TEST_F(OfficialRules, edge_documents_make_invoices_the_official_rules_accept)
{
    RolledBack tx(db);
    struct Doc {
        const char *nr, *partener, *moneda, *curs, *obs;
    } docs[] = {
        {"EDGE-1-S", "Agro & Co SRL", "RON", "1", nullptr},
        {"EDGE-2-Z", "Agro & Co SRL", "RON", "1", nullptr},
        {"EDGE-3-E", "Agro & Co SRL", "RON", "1", nullptr},
        {"EDGE-4-AE", "Metal Recycling Ilfov SRL", "RON", "1", nullptr},
        {"EDGE-5-G", "Holzhandel Bayern GmbH", "USD", "4.567891", nullptr},
        {"EDGE-6-O", "Popescu Gheorghe", "RON", "1", nullptr},
        {"EDGE-7-L", "Agro & Co SRL", "RON", "1", nullptr},
        {"EDGE-8-M", "Agro & Co SRL", "RON", "1", nullptr},
        {"EDGE-9-CN", "Cereale Bărăgan SA", "EUR", "4.9765", nullptr},
        {"EDGE-10-ROUND", "Legume Sector 6 SRL", "RON", "1", nullptr},
        {"EDGE-11-NOTE", "Apicola D'Or SRL", "RON", "1", nullptr},
        {"EDGE-12-REF", "Lemn Carpați SRL", "EUR", "4.97", "Livrare conform contractului"},
        {"EDGE-14-O", "Stănescu Ștefan", "RON", "1", nullptr},
    };
    std::string longRemark;
    for (int i = 0; i < 40; ++i) longRemark += "Observatia " + std::to_string(i) + " despre marfa livrata. ";
    for (const Doc &d : docs) {
        std::optional<std::string> obs = d.obs ? Param(d.obs) : std::nullopt;
        if (std::string(d.nr) == "EDGE-11-NOTE") obs = longRemark;
        db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, moneda, curs, data_scadenta, obs) "
                "VALUES ('2025-03-10', 'FactFI', $1, $2, $3, $4::float8, '2025-04-09', $5)",
                {d.nr, d.partener, d.moneda, d.curs, obs});
    }
    db.exec(R"(INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, um, cantitate, pret_mon,
                                      cota_tva, categorie_tva, motiv_scutire) VALUES
        ('2025-03-10', 'FactFI', 'EDGE-1-S', 1, 'Grau', 'KGM', 1000, 1.2, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-1-S', 2, 'Paine', 'H87', 10, 3.5, 11, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-2-Z', 1, 'Carte', 'H87', 2, 10, 0, 'Z', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-3-E', 1, 'Curs de formare', 'H87', 1, 100, 0, 'E', 'Scutit conform art. 292'),
        ('2025-03-10', 'FactFI', 'EDGE-3-E', 2, 'Manual', 'H87', 3, 15, 0, 'E', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-4-AE', 1, 'Deseuri feroase', 'KGM', 100, 2, 0, 'AE', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-5-G', 1, 'Lemn de export', 'MTQ', 12.345, 123.4567, 0, 'G', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-6-O', 1, 'Miere', 'KGM', 5, 20, 0, 'O', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-7-L', 1, 'Marfa Canare', 'H87', 1, 100, 7, 'L', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-8-M', 1, 'Marfa Ceuta', 'H87', 1, 100, 4, 'M', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-9-CN', 1, 'Retur grau', 'KGM', -1000, 1.0333, 11, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-9-CN', 2, 'Discount', 'H87', 1, -50.005, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-9-CN', 3, 'Ambalaj', 'H87', 2, 3.10, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-10-ROUND', 1, 'A', 'KGM', 3, 0.335, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-10-ROUND', 2, 'B', 'KGM', 0.001, 0.005, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-10-ROUND', 3, 'C', 'H87', 1, 0.0238, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-10-ROUND', 4, 'D', 'H87', 7, 0.0714, 11, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-10-ROUND', 5, 'Reducere', 'H87', 1, -0.005, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-11-NOTE', 1, 'Miere poliflora', 'KGM', 1, 1, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-12-REF', 1, 'Cherestea', 'MTQ', 3.5, 410.25, 21, 'S', NULL),
        ('2025-03-10', 'FactFI', 'EDGE-14-O', 1, 'Legume', 'KGM', 40, 2.5, 0, 'O', NULL))");
    for (const char *nr : {"EDGE-12-REF", "EDGE-9-CN"})
        db.exec("INSERT INTO doc_efact VALUES ('2025-03-10', 'FactFI', $1, 'BT10 & co', 'BT11', 'BT12', 'BT13', "
                "'BT14', 'BT15', 'BT16', 'BT17', 'BT18', 'BT19', 'Plata in 30 de zile', 'Ion Pop', '0722000000', "
                "'ion@example.ro', 'F-2024/1', '2024-12-20')",
                {nr});

    auto invoices = invoicesOf("EDGE-%");
    ASSERT_EQ(invoices.size(), 2 * std::size(docs));
    // The long remark went as several notes, the credit note as a credit note.
    EXPECT_GE(std::count_if(invoices.begin(), invoices.end(),
                            [](const auto &i) { return i.first.find("EDGE-11-NOTE") != std::string::npos &&
                                                       i.second.find("<cbc:Note>", i.second.find("<cbc:Note>") + 1) !=
                                                           std::string::npos; }),
              2);
    EXPECT_NE(invoices[fileName("own", "FactFI", "EDGE-9-CN", "2025-03-10")].find("<CreditNote"), std::string::npos);
    expectAccepted(invoices);
}

// The generators' own refusals need no outside tool.
class GeneratorRefusals : public ::testing::Test {
protected:
    Db db;
};

// Data that cannot make an invoice the rules accept: the generator refuses, naming the document
// and each missing or conflicting item, instead of writing an invoice ANAF would refuse.
TEST_F(GeneratorRefusals, documents_that_cannot_make_an_accepted_invoice_are_refused_naming_what_is_missing)
{
    RolledBack tx(db);
    db.exec("INSERT INTO partener (partener, cod_cci, adr_cod_iso_tara, adr_judet, adr_localitate, adr_strada) VALUES "
            "('Fara Judet SRL', 'RO 23456783', 'RO', NULL, 'Cluj-Napoca', 'Str. Lunga 1'),"
            "('Fara Strada SRL', 'RO 23456783', 'RO', 'CJ', 'Cluj-Napoca', '  '),"
            "('Fara Cod SRL', NULL, 'RO', 'CJ', 'Cluj-Napoca', 'Str. Lunga 1')");
    db.exec("INSERT INTO partener (partener, cod_cci, adr_cod_iso_tara, adr_localitate, adr_strada, da_nu_platitor_tva) "
            "VALUES ('Acme Export Inc', 'US-99-1234567', 'US', 'Boston', '1 Main Street', false)");
    struct Case {
        const char *nr, *partener, *categories;
        bool selfBilledOnly;  // the own invoice, with the company as seller, is sound
        const char *mustContain;
    } cases[] = {
        {"BAD-1", "Gabona Kft.", "K", false, "categoria K (livrare intracomunitara) cere data livrarii si tara de livrare"},
        {"BAD-2", "Agro & Co SRL", "OS", false, "categoria O (in afara sferei TVA) nu poate sta pe aceeasi factura cu alte categorii (S)"},
        {"BAD-3", "Lactate Țărănești SRL", "S", true, "vanzatorul \"Lactate Țărănești SRL\" nu are cod de TVA, pe care categoria S il cere"},
        {"BAD-4", "Acme Export Inc", "G", true, "vanzatorul \"Acme Export Inc\" nu are cod de TVA, pe care categoria G il cere"},
        {"FARA-CIFRE", "Agro & Co SRL", "S", false, "numarul documentului nu contine nicio cifra"},
        {"BAD-5", "Fara Judet SRL", "S", false, "\"Fara Judet SRL\" nu are judetul"},
        {"BAD-6", "Fara Strada SRL", "S", false, "\"Fara Strada SRL\" nu are strada"},
        {"BAD-7", "Fara Cod SRL", "S", false, "\"Fara Cod SRL\" ii lipseste codul fiscal"},
        {"BAD-8", "Agro & Co SRL", "S", false, "observatiile documentului au peste 6000 de caractere"},
    };
    for (const Case &c : cases) {
        std::string nr = c.nr;
        db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, obs) VALUES ('2025-03-10', 'FactFI', $1, $2, $3)",
                {nr, c.partener, nr == "BAD-8" ? Param(std::string(6001, 'x')) : std::nullopt});
        int line = 0;
        for (const char *cat = c.categories; *cat; ++cat)
            db.exec("INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, cantitate, pret_mon, cota_tva, categorie_tva) "
                    "VALUES ('2025-03-10', 'FactFI', $1, $2::int, 'Marfa', 1, 10, $3::numeric, $4)",
                    {nr, std::to_string(++line), *cat == 'S' ? "21" : "0", std::string(1, *cat)});
        for (const char *routine : {"o_gen_xml_efactura_furn", "o_gen_xml_efactura"}) {
            std::string sql = std::string("SELECT ") + routine + "('2025-03-10', 'FactFI', $1)";
            SCOPED_TRACE(nr + " " + routine);
            if (c.selfBilledOnly && std::string(routine) == "o_gen_xml_efactura") {
                db.exec(sql, {nr});
                continue;
            }
            DbError e = db.failure(sql, {nr});
            std::string message = e.what();
            EXPECT_EQ(e.sqlstate, "22000") << message;
            EXPECT_NE(message.find(std::string(routine) + ": documentul FactFI nr. " + nr + " din 2025-03-10"),
                      std::string::npos) << message;
            EXPECT_NE(message.find(c.mustContain), std::string::npos) << message;
        }
    }

    // Texts longer than ANAF takes are named with their length and the limit; none is cut short.
    db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener) VALUES ('2025-03-10', 'FactFI', 'LUNG-1', 'Agro & Co SRL')");
    db.exec("INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, cantitate, pret_mon) VALUES "
            "('2025-03-10', 'FactFI', 'LUNG-1', 1, repeat('a', 100), 1, 1), ('2025-03-10', 'FactFI', 'LUNG-1', 2, repeat('b', 101), 1, 1)");
    db.exec("INSERT INTO doc_efact (data_doc, tip_doc, nr_doc, ref_contract_bt12, termeni_de_plata_bt20) "
            "VALUES ('2025-03-10', 'FactFI', 'LUNG-1', repeat('c', 201), repeat('t', 300))");
    std::string message = db.failure("SELECT o_gen_xml_efactura_furn('2025-03-10', 'FactFI', 'LUNG-1')").what();
    EXPECT_NE(message.find("documentul FactFI nr. LUNG-1 din 2025-03-10 nu poate deveni o factura pe care ANAF o accepta: "
                           "referinta contractului (BT-12) are 201 caractere, iar ANAF primeste cel mult 200; "
                           "denumirea articolului de pe linia 2 are 101 caractere, iar ANAF primeste cel mult 100"),
              std::string::npos) << message;
    EXPECT_EQ(message.find("linia 1"), std::string::npos) << message;
    EXPECT_EQ(message.find("termenii"), std::string::npos) << message;
}

// The check has teeth: a demo invoice with its buyer's county taken out is found fatal.
TEST_F(OfficialRules, the_rules_find_an_invoice_spoiled_on_purpose)
{
    Rows d = db.exec("SELECT data_doc::text, tip_doc, nr_doc FROM doc WHERE partener = 'Agro & Co SRL' "
                     "ORDER BY data_doc, nr_doc LIMIT 1");
    ASSERT_EQ(d.size(), 1);
    std::string xml = db.value("SELECT o_gen_xml_efactura_furn($1::date, $2, $3)",
                               {d.text(0, 0), d.text(0, 1), d.text(0, 2)}).value();
    auto customer = xml.find("<cac:AccountingCustomerParty>");
    auto county = xml.find("<cbc:CountrySubentity>", customer);
    auto countyEnd = xml.find("</cbc:CountrySubentity>", county);
    ASSERT_NE(countyEnd, std::string::npos);
    std::string noCounty = xml;
    noCounty.erase(county, countyEnd + std::string("</cbc:CountrySubentity>").size() - county);

    auto verdicts = validate({{"intact", xml}, {"no-county", noCounty}});
    EXPECT_EQ(verdicts["intact"].fatal, 0) << verdicts["intact"].findings;
    EXPECT_GE(verdicts["no-county"].fatal, 1);
    EXPECT_NE(verdicts["no-county"].findings.find("BR-RO-110"), std::string::npos) << verdicts["no-county"].findings;
}

}  // namespace
