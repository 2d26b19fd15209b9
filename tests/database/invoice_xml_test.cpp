// The UBL invoices that the company database generates: every demo document, own invoices and
// credit notes, the optional business terms, escaping, and the refusals.
#include "routines_support.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace routines_test;

namespace {

struct DocRow {
    std::string data, tip, nr, partener, moneda, curs, valMon, valTva, valMarfa;
    bool faraTva = false;  // a line under category "O"
};

std::vector<DocRow> demoDocuments(Db &db) {
    Rows r = db.exec(
        "SELECT d.data_doc::text, d.tip_doc, d.nr_doc, d.partener, d.moneda, d.curs::numeric::text,"
        "       round(d.val_mon::numeric, 2)::text, round(d.val_mon_tva::numeric, 2)::text,"
        "       round(d.val_mon_marfa::numeric, 2)::text,"
        "       EXISTS (SELECT 1 FROM doc_linii l WHERE (l.data_doc, l.tip_doc, l.nr_doc) = (d.data_doc, d.tip_doc, d.nr_doc)"
        "               AND l.categorie_tva = 'O')"
        "  FROM doc d JOIN partener p ON p.partener = d.partener ORDER BY 1, 2, 3");
    std::vector<DocRow> out;
    for (int i = 0; i < r.size(); ++i)
        out.push_back({r.text(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3), r.text(i, 4), r.text(i, 5),
                       r.text(i, 6), r.text(i, 7), r.text(i, 8), r.text(i, 9) == "t"});
    return out;
}

// What an invoice states, read with pugixml after the checks that hold for every invoice: UBL
// namespaces, the CIUS-RO customization, amounts with two decimals in the document's currency,
// lines and VAT breakdown adding up to the totals, and Romanian addresses with their county codes.
struct Invoice {
    std::string root, id, issueDate, typeCode, currency;
    std::string seller, buyer;
    long long lines = 0, taxExclusive = 0, tax = 0, taxInclusive = 0, payable = 0;
    std::optional<long long> taxRon;
    pugi::xml_node node;
};

void checkAddress(pugi::xml_node party, const std::string &who) {
    pugi::xml_node addr = at(party, "cac:PostalAddress");
    ASSERT_TRUE(addr) << who << " has no postal address";
    std::string country = textAt(addr, "cac:Country/cbc:IdentificationCode");
    EXPECT_FALSE(textAt(addr, "cbc:StreetName").empty()) << who;
    EXPECT_FALSE(textAt(addr, "cbc:CityName").empty()) << who;
    if (country == "RO") {
        std::string county = textAt(addr, "cbc:CountrySubentity");
        EXPECT_TRUE(std::regex_match(county, std::regex("RO-[A-Z]{1,2}"))) << who << ": '" << county << "'";
        if (county == "RO-B") {
            EXPECT_TRUE(std::regex_match(textAt(addr, "cbc:CityName"), std::regex("SECTOR[1-6]")))
                << who << ": Bucharest city '" << textAt(addr, "cbc:CityName") << "'";
        }
    }
}

Invoice readInvoice(const pugi::xml_document &doc, const std::string &context) {
    Invoice inv;
    pugi::xml_node root = doc.document_element();
    inv.node = root;
    inv.root = root.name();
    SCOPED_TRACE(context);
    bool credit = inv.root == "CreditNote";
    EXPECT_TRUE(inv.root == "Invoice" || credit) << inv.root;
    EXPECT_EQ(namespaceOf(root), credit ? kCreditNoteNs : kInvoiceNs);
    EXPECT_EQ(std::string(root.attribute("xmlns:cac").value()), kCacNs);
    EXPECT_EQ(std::string(root.attribute("xmlns:cbc").value()), kCbcNs);
    EXPECT_EQ(textAt(root, "cbc:CustomizationID"), kCiusRo);

    inv.id = textAt(root, "cbc:ID");
    inv.issueDate = textAt(root, "cbc:IssueDate");
    inv.typeCode = textAt(root, credit ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode");
    inv.currency = textAt(root, "cbc:DocumentCurrencyCode");
    inv.seller = textAt(root, "cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName");
    inv.buyer = textAt(root, "cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName");
    checkAddress(at(root, "cac:AccountingSupplierParty/cac:Party"), "seller");
    checkAddress(at(root, "cac:AccountingCustomerParty/cac:Party"), "buyer");

    auto amount = [&](pugi::xml_node n, const std::string &currency) {
        EXPECT_TRUE(n) << "missing amount";
        EXPECT_EQ(std::string(n.attribute("currencyID").value()), currency) << n.name();
        return cents(n.child_value());
    };

    // Lines: net amount = quantity x price to the cent; their sum is the lines' total.
    long long lineSum = 0;
    const char *lineName = credit ? "cac:CreditNoteLine" : "cac:InvoiceLine";
    const char *qtyName = credit ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity";
    std::map<std::pair<std::string, std::string>, long long> netByGroup;
    auto lines = children(root, lineName);
    EXPECT_FALSE(lines.empty());
    for (auto line : lines) {
        long long net = amount(at(line, "cbc:LineExtensionAmount"), inv.currency);
        pugi::xml_node qty = at(line, qtyName);
        EXPECT_FALSE(std::string(qty.attribute("unitCode").value()).empty());
        double price = std::stod(textAt(line, "cac:Price/cbc:PriceAmount"));
        EXPECT_GE(price, 0.0);
        EXPECT_LE(std::llabs(std::llround(std::stod(qty.child_value()) * price * 100) - net), 1)
            << "line " << textAt(line, "cbc:ID");
        lineSum += net;
        pugi::xml_node cat = at(line, "cac:Item/cac:ClassifiedTaxCategory");
        netByGroup[{textAt(cat, "cbc:ID"), textAt(cat, "cbc:Percent")}] += net;
    }

    // VAT: one total with the breakdown in the document's currency; each group's VAT is its
    // taxable amount at its rate, to the cent; the groups are exactly those of the lines.
    std::vector<pugi::xml_node> taxTotals = children(root, "cac:TaxTotal");
    pugi::xml_node breakdown;
    for (auto t : taxTotals) {
        if (t.child("cac:TaxSubtotal")) {
            EXPECT_FALSE(breakdown) << "two VAT totals with a breakdown";
            breakdown = t;
        } else if (std::string(t.child("cbc:TaxAmount").attribute("currencyID").value()) == "RON") {
            inv.taxRon = cents(t.child_value("cbc:TaxAmount"));
        }
    }
    EXPECT_TRUE(breakdown);
    inv.tax = amount(at(breakdown, "cbc:TaxAmount"), inv.currency);
    long long taxableSum = 0, taxSum = 0;
    std::map<std::pair<std::string, std::string>, long long> taxableByGroup;
    for (auto sub : children(breakdown, "cac:TaxSubtotal")) {
        long long taxable = amount(at(sub, "cbc:TaxableAmount"), inv.currency);
        long long tax = amount(at(sub, "cbc:TaxAmount"), inv.currency);
        pugi::xml_node cat = at(sub, "cac:TaxCategory");
        std::string id = textAt(cat, "cbc:ID"), percent = textAt(cat, "cbc:Percent");
        EXPECT_EQ(textAt(cat, "cac:TaxScheme/cbc:ID"), "VAT");
        long double exact = static_cast<long double>(taxable) * (percent.empty() ? 0 : std::stold(percent)) / 100;
        EXPECT_EQ(tax, std::llroundl(exact)) << "VAT of group " << id << " " << percent;
        if (id != "S" && id != "Z") {
            EXPECT_FALSE(textAt(cat, "cbc:TaxExemptionReason").empty()) << "exemption reason of " << id;
        }
        if (id == "O") {
            EXPECT_FALSE(cat.child("cbc:Percent")) << "a rate under category O";
        }
        taxableByGroup[{id, percent}] += taxable;
        taxableSum += taxable;
        taxSum += tax;
    }
    EXPECT_EQ(taxableByGroup, netByGroup);
    EXPECT_EQ(taxSum, inv.tax);

    pugi::xml_node totals = at(root, "cac:LegalMonetaryTotal");
    inv.lines = amount(at(totals, "cbc:LineExtensionAmount"), inv.currency);
    inv.taxExclusive = amount(at(totals, "cbc:TaxExclusiveAmount"), inv.currency);
    inv.taxInclusive = amount(at(totals, "cbc:TaxInclusiveAmount"), inv.currency);
    inv.payable = amount(at(totals, "cbc:PayableAmount"), inv.currency);
    EXPECT_EQ(lineSum, inv.lines);
    EXPECT_EQ(taxableSum, inv.taxExclusive);
    EXPECT_EQ(inv.taxExclusive + inv.tax, inv.taxInclusive);
    EXPECT_EQ(inv.taxInclusive, inv.payable);

    // CIUS-RO: another currency than RON states its VAT in RON too.
    if (inv.currency != "RON") {
        EXPECT_EQ(textAt(root, "cbc:TaxCurrencyCode"), "RON");
        EXPECT_TRUE(inv.taxRon.has_value()) << "no VAT total in RON";
    } else {
        EXPECT_FALSE(root.child("cbc:TaxCurrencyCode"));
    }
    return inv;
}

struct Parsed {
    pugi::xml_document doc;
    bool ok = false;
};

std::unique_ptr<Parsed> parse(const std::string &xml, const std::string &context) {
    auto p = std::make_unique<Parsed>();
    pugi::xml_parse_result r = p->doc.load_string(xml.c_str());
    EXPECT_TRUE(r) << context << ": not well-formed XML: " << r.description() << " at " << r.offset;
    p->ok = static_cast<bool>(r);
    return p;
}

// The members that o_e_fact_read_xml reads from a text.
Rows readBack(Db &db, const std::string &xml) {
    return db.exec("SELECT * FROM o_e_fact_read_xml($1)", {xml});
}

class InvoiceXml : public ::testing::Test {
protected:
    Db db;
    std::string companyName = db.value("SELECT eu FROM eu").value();
};

TEST_F(InvoiceXml, every_demo_document_self_billed_is_valid_ubl_that_adds_up_and_reads_back)
{
    auto docs = demoDocuments(db);
    ASSERT_GE(docs.size(), 60u);
    std::set<std::string> currencies, categories;
    for (const DocRow &d : docs) {
        std::string context = d.tip + " " + d.nr + " " + d.data;
        SCOPED_TRACE(context);
        std::string xml =
            db.value("SELECT o_gen_xml_efactura_furn($1::date, $2, $3)", {d.data, d.tip, d.nr}).value();
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
        auto p = parse(xml, context);
        if (!p->ok) continue;
        Invoice inv = readInvoice(p->doc, context);
        EXPECT_EQ(inv.root, "Invoice");
        EXPECT_EQ(inv.typeCode, "389");
        EXPECT_EQ(inv.id, d.nr);
        EXPECT_EQ(inv.issueDate, d.data);
        EXPECT_EQ(inv.currency, d.moneda);
        EXPECT_EQ(inv.seller, d.partener);
        EXPECT_EQ(inv.buyer, companyName);
        // The totals the document itself states.
        EXPECT_EQ(inv.taxInclusive, cents(d.valMon));
        EXPECT_EQ(inv.tax, cents(d.valTva));
        EXPECT_EQ(inv.taxExclusive, cents(d.valMarfa));
        if (d.moneda != "RON") {
            long long expectedRon = std::llroundl(std::stold(d.valTva) * std::stold(d.curs) * 100);
            EXPECT_EQ(inv.taxRon.value_or(-1), expectedRon);
        }
        // Category "O" forbids VAT identifiers on both parties; VAT payers under S carry them.
        bool anyTaxScheme = inv.node.select_node(".//*[local-name()='PartyTaxScheme']") != nullptr;
        if (d.faraTva) {
            EXPECT_FALSE(anyTaxScheme);
        } else {
            EXPECT_TRUE(at(inv.node, "cac:AccountingCustomerParty/cac:Party/cac:PartyTaxScheme"));
        }
        currencies.insert(inv.currency);
        for (auto sub : inv.node.select_nodes(".//*[local-name()='TaxSubtotal']/*[local-name()='TaxCategory']/*[local-name()='ID']"))
            categories.insert(sub.node().child_value());

        Rows r = readBack(db, xml);
        EXPECT_TRUE(r.isNull(0, "err_xml")) << r.text(0, "err_xml");
        EXPECT_EQ(r.text(0, "nr_doc_xml"), d.nr);
        EXPECT_EQ(r.text(0, "data_doc_xml"), d.data);
        EXPECT_EQ(r.text(0, "tip_doc_xml"), "Invoice");
        EXPECT_EQ(r.text(0, "type_code_doc_xml"), "389");
        EXPECT_EQ(r.text(0, "partener_xml"), d.partener);
        EXPECT_EQ(r.text(0, "partener_cump_xml"), companyName);
        EXPECT_EQ(cents(r.text(0, "val_cu_tva_mon_xml")), cents(d.valMon));
        EXPECT_EQ(cents(r.text(0, "val_tva_mon_xml")), cents(d.valTva));
        EXPECT_EQ(cents(r.text(0, "val_rotunjire_plata_xml")), 0);
        if (d.moneda == "RON") {
            EXPECT_EQ(cents(r.text(0, "val_tva_lei_xml")), cents(d.valTva));
        } else {
            EXPECT_EQ(cents(r.text(0, "val_tva_lei_xml")), inv.taxRon.value_or(-1));
        }
    }
    // The demo covers what the checks are about: RON and EUR, standard, reverse charge, outside VAT.
    EXPECT_EQ(currencies, (std::set<std::string>{"EUR", "RON"}));
    EXPECT_TRUE(categories.count("S") && categories.count("AE") && categories.count("O"));
}

TEST_F(InvoiceXml, own_invoices_name_the_company_as_seller_with_type_380)
{
    for (const DocRow &d : demoDocuments(db)) {
        std::string context = d.tip + " " + d.nr;
        SCOPED_TRACE(context);
        std::string xml = db.value("SELECT o_gen_xml_efactura($1::date, $2, $3)", {d.data, d.tip, d.nr}).value();
        auto p = parse(xml, context);
        if (!p->ok) continue;
        Invoice inv = readInvoice(p->doc, context);
        EXPECT_EQ(inv.root, "Invoice");
        EXPECT_EQ(inv.typeCode, "380");
        EXPECT_EQ(inv.seller, companyName);
        EXPECT_EQ(inv.buyer, d.partener);
        EXPECT_EQ(inv.taxInclusive, cents(d.valMon));
        Rows r = readBack(db, xml);
        EXPECT_EQ(r.text(0, "partener_xml"), companyName);
        EXPECT_EQ(r.text(0, "partener_cump_xml"), d.partener);
        EXPECT_EQ(r.text(0, "type_code_doc_xml"), "380");
    }
}

// A document of the company's own that totals below zero, with one positive line among negative
// ones and a negative price, in EUR.
TEST_F(InvoiceXml, a_negative_own_document_becomes_a_credit_note_with_positive_amounts)
{
    RolledBack tx(db);
    db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, moneda, curs, data_scadenta) "
            "VALUES ('2025-03-10', 'FactCL', 'ST-T1', 'Agro & Co SRL', 'EUR', 4.9765, '2025-04-09')");
    db.exec("INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, um, cantitate, pret_mon, cota_tva, categorie_tva) VALUES "
            "('2025-03-10', 'FactCL', 'ST-T1', 1, 'Retur grau', 'KGM', -1000, 1.0333, 11, 'S'),"
            "('2025-03-10', 'FactCL', 'ST-T1', 2, 'Discount', 'H87', 1, -50.005, 21, 'S'),"
            "('2025-03-10', 'FactCL', 'ST-T1', 3, 'Ambalaj', 'H87', 2, 3.10, 21, 'S')");
    std::string xml = db.value("SELECT o_gen_xml_efactura('2025-03-10', 'FactCL', 'ST-T1')").value();
    auto p = parse(xml, "credit note");
    ASSERT_TRUE(p->ok);
    Invoice inv = readInvoice(p->doc, "credit note");
    EXPECT_EQ(inv.root, "CreditNote");
    EXPECT_EQ(inv.typeCode, "381");
    // Lines: -1033.30 at 11 %, -50.01 + 6.20 = -43.81 at 21 %; VAT -113.66 and -9.20.
    EXPECT_EQ(inv.lines, 103330 + 4381);
    EXPECT_EQ(inv.tax, 11366 + 920);
    EXPECT_EQ(inv.payable, 103330 + 4381 + 11366 + 920);
    EXPECT_EQ(inv.taxRon.value_or(-1), std::llroundl((11366 + 920) * 4.9765L));
    EXPECT_EQ(textAt(inv.node, "cac:PaymentMeans/cbc:PaymentDueDate"), "2025-04-09");
    EXPECT_FALSE(inv.node.child("cbc:DueDate"));

    Rows r = readBack(db, xml);
    EXPECT_TRUE(r.isNull(0, "err_xml"));
    EXPECT_EQ(r.text(0, "tip_doc_xml"), "CreditNote");
    EXPECT_EQ(r.text(0, "type_code_doc_xml"), "381");
    EXPECT_EQ(r.text(0, "val_cu_tva_mon_xml"), "1199.97");

    // A self-billed document stays an invoice (389), its amounts negative.
    std::string self = db.value("SELECT o_gen_xml_efactura_furn('2025-03-10', 'FactCL', 'ST-T1')").value();
    auto ps = parse(self, "negative self-billed");
    ASSERT_TRUE(ps->ok);
    Invoice sb = readInvoice(ps->doc, "negative self-billed");
    EXPECT_EQ(sb.typeCode, "389");
    EXPECT_EQ(sb.payable, -(103330 + 4381 + 11366 + 920));
}

TEST_F(InvoiceXml, business_terms_of_the_reference_form_appear_in_their_places)
{
    RolledBack tx(db);
    Rows d = db.exec("SELECT data_doc::text, tip_doc, nr_doc FROM doc WHERE partener = 'Agro & Co SRL' "
                     "AND tip_doc = 'FactFI' ORDER BY data_doc LIMIT 1");
    ASSERT_EQ(d.size(), 1);
    std::vector<Param> key = {d.text(0, 0), d.text(0, 1), d.text(0, 2)};
    db.exec("DELETE FROM doc_efact WHERE data_doc = $1::date AND tip_doc = $2 AND nr_doc = $3", key);
    db.exec("INSERT INTO doc_efact VALUES ($1::date, $2, $3, 'BT10 & co', 'BT11', 'BT12', 'BT13', 'BT14', 'BT15', "
            "'BT16', 'BT17', 'BT18', 'BT19', 'Plata <30> zile', 'Ștefan Țurcan', '0722', 'a@b.ro', 'F-2024/1', '2024-12-20')",
            key);
    std::string xml = db.value("SELECT o_gen_xml_efactura_furn($1::date, $2, $3)", key).value();
    auto p = parse(xml, "business terms");
    ASSERT_TRUE(p->ok);
    Invoice inv = readInvoice(p->doc, "business terms");
    pugi::xml_node r = inv.node;
    struct Term {
        const char *path, *value;
    } terms[] = {
        {"cbc:BuyerReference", "BT10 & co"},
        {"cac:ProjectReference/cbc:ID", "BT11"},
        {"cac:ContractDocumentReference/cbc:ID", "BT12"},
        {"cac:OrderReference/cbc:ID", "BT13"},
        {"cac:OrderReference/cbc:SalesOrderID", "BT14"},
        {"cac:ReceiptDocumentReference/cbc:ID", "BT15"},
        {"cac:DespatchDocumentReference/cbc:ID", "BT16"},
        {"cac:OriginatorDocumentReference/cbc:ID", "BT17"},
        {"cac:AdditionalDocumentReference/cbc:ID", "BT18"},
        {"cac:AdditionalDocumentReference/cbc:DocumentTypeCode", "130"},
        {"cbc:AccountingCost", "BT19"},
        {"cac:PaymentTerms/cbc:Note", "Plata <30> zile"},
        {"cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:Name", "Ștefan Țurcan"},
        {"cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:Telephone", "0722"},
        {"cac:AccountingCustomerParty/cac:Party/cac:Contact/cbc:ElectronicMail", "a@b.ro"},
        {"cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID", "F-2024/1"},
        {"cac:BillingReference/cac:InvoiceDocumentReference/cbc:IssueDate", "2024-12-20"},
    };
    for (const Term &t : terms) EXPECT_EQ(textAt(r, t.path), t.value) << t.path;

    // UBL fixes the order of the header's elements; a validator refuses any other.
    std::vector<std::string> order;
    for (auto c : r.children()) order.push_back(c.name());
    std::vector<std::string> expected = {
        "cbc:CustomizationID", "cbc:ID", "cbc:IssueDate", "cbc:DueDate", "cbc:InvoiceTypeCode",
        "cbc:DocumentCurrencyCode", "cbc:AccountingCost", "cbc:BuyerReference", "cac:OrderReference",
        "cac:BillingReference", "cac:DespatchDocumentReference", "cac:ReceiptDocumentReference",
        "cac:OriginatorDocumentReference", "cac:ContractDocumentReference", "cac:AdditionalDocumentReference",
        "cac:ProjectReference", "cac:AccountingSupplierParty", "cac:AccountingCustomerParty", "cac:PaymentMeans",
        "cac:PaymentTerms", "cac:TaxTotal", "cac:LegalMonetaryTotal"};
    order.erase(std::remove(order.begin(), order.end(), "cac:InvoiceLine"), order.end());
    EXPECT_EQ(order, expected);

    // Without a doc_efact row none of them is written.
    db.exec("DELETE FROM doc_efact WHERE data_doc = $1::date AND tip_doc = $2 AND nr_doc = $3", key);
    std::string bare = db.value("SELECT o_gen_xml_efactura_furn($1::date, $2, $3)", key).value();
    for (const char *absent : {"BuyerReference", "OrderReference", "BillingReference", "PaymentTerms"})
        EXPECT_EQ(bare.find(absent), std::string::npos) << absent;
    auto pb = parse(bare, "without business terms");
    ASSERT_TRUE(pb->ok);
    EXPECT_FALSE(at(pb->doc.document_element(), "cac:AccountingCustomerParty/cac:Party/cac:Contact"));
}

// Names, addresses and articles carrying XML's special characters and Romanian diacritics come
// back unchanged from the XML, through a parser and through the database's reader.
TEST_F(InvoiceXml, special_characters_survive_generation_and_reading)
{
    RolledBack tx(db);
    const std::string name = "Firma \"Ș&Ț\" <Test> D'Or SRL";
    const std::string street = "Str. Țării & \"Mării\" nr. <5>";
    const std::string article = "Făină & <tărâțe> \"extra\" 'ș'";
    db.exec("INSERT INTO partener (partener, cod_cci, adr_cod_iso_tara, adr_judet, adr_localitate, adr_strada) "
            "VALUES ($1, 'RO 23456783', 'RO', 'b', 'Sector 4', $2)", {name, street});
    db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, obs) VALUES ('2025-01-15', 'FactFI', 'SP&1', $1, 'Obs <x> & y')",
            {name});
    db.exec("INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, cod_articol, um, cantitate, pret_mon) "
            "VALUES ('2025-01-15', 'FactFI', 'SP&1', 1, $1, 'C<1>', 'KGM', 10, 2.5)", {article});
    std::string xml = db.value("SELECT o_gen_xml_efactura_furn('2025-01-15', 'FactFI', 'SP&1')").value();
    auto p = parse(xml, "special characters");
    ASSERT_TRUE(p->ok);
    Invoice inv = readInvoice(p->doc, "special characters");
    EXPECT_EQ(inv.seller, name);
    EXPECT_EQ(inv.id, "SP&1");
    pugi::xml_node seller = at(inv.node, "cac:AccountingSupplierParty/cac:Party");
    EXPECT_EQ(textAt(seller, "cac:PostalAddress/cbc:StreetName"), street);
    // Bucharest written in lower case and "Sector 4" becomes the county and city ANAF wants.
    EXPECT_EQ(textAt(seller, "cac:PostalAddress/cbc:CountrySubentity"), "RO-B");
    EXPECT_EQ(textAt(seller, "cac:PostalAddress/cbc:CityName"), "SECTOR4");
    EXPECT_EQ(textAt(inv.node, "cbc:Note"), "Obs <x> & y");
    pugi::xml_node line = at(inv.node, "cac:InvoiceLine");
    EXPECT_EQ(textAt(line, "cac:Item/cbc:Name"), article);
    EXPECT_EQ(textAt(line, "cac:Item/cac:SellersItemIdentification/cbc:ID"), "C<1>");

    Rows r = readBack(db, xml);
    EXPECT_TRUE(r.isNull(0, "err_xml"));
    EXPECT_EQ(r.text(0, "partener_xml"), name);
    EXPECT_EQ(r.text(0, "nr_doc_xml"), "SP&1");
}

TEST_F(InvoiceXml, documents_that_cannot_be_invoiced_are_refused_naming_the_document)
{
    struct Case {
        const char *what, *sql, *mustContain;
    } cases[] = {
        {"partner without a partener row",
         "SELECT o_gen_xml_efactura_furn(data_doc, tip_doc, nr_doc) FROM doc WHERE nr_doc = 'AF009999'", "AF009999"},
        {"the same for an own invoice",
         "SELECT o_gen_xml_efactura(data_doc, tip_doc, nr_doc) FROM doc WHERE nr_doc = 'AF009999'", "Furnizor Fara Fisa SRL"},
        {"no such document", "SELECT o_gen_xml_efactura_furn('2001-01-01', 'FactFI', 'NU-EXISTA')", "NU-EXISTA"},
    };
    for (const Case &c : cases) {
        DbError e = db.failure(c.sql);
        EXPECT_NE(std::string(e.what()).find(c.mustContain), std::string::npos) << c.what << ": " << e.what();
    }
    RolledBack tx(db);
    db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener) VALUES ('2025-01-15', 'FactFI', 'FARA-LINII', 'Agro & Co SRL')");
    DbError e = db.failure("SELECT o_gen_xml_efactura_furn('2025-01-15', 'FactFI', 'FARA-LINII')");
    EXPECT_NE(std::string(e.what()).find("FARA-LINII"), std::string::npos) << e.what();
}

}  // namespace
