// Reading invoices (o_e_fact_read_xml), the SPV list page and message filing routines, the view of
// stored messages, the reply message and the e-Transport declarations.
#include "routines_support.h"

#include <unistd.h>

using namespace routines_test;

namespace {

const std::filesystem::path kSamples = TARVOKIN_UBL_SAMPLES_DIR;

// What the reader must find in each public sample. NULL amounts are written as "".
struct Expected {
    const char *file, *date, *kind, *number, *typeCode, *seller, *buyer, *withVat, *rounding, *vat, *vatRon;
};

const Expected kSampleCases[] = {
    // Plain EN 16931 invoices; an invoice in another currency than RON without a VAT total in RON.
    {"ubl-tc434-example1.xml", "2015-01-09", "Invoice", "12115118", "380", "De Koksmaat", "ODIN 59", "250.33", "0", "20.73", ""},
    {"ubl-tc434-example10.xml", "2015-01-09", "Invoice", "12115118", "380", "De Koksmaat", "ODIN 59", "250.33", "0", "20.73", ""},
    {"ubl-tc434-example2.xml", "2013-06-30", "Invoice", "TOSL108", "380", "Salescompany ltd.", "The Buyercompany", "1801.78", "0", "365.28", ""},
    {"Allowance-example.xml", "2017-11-13", "Invoice", "Snippet1", "380", "SupplierOfficialName Ltd", "Buyer Official Name", "7125", "0", "1225.00", ""},
    {"vat-category-E.xml", "2018-08-30", "Invoice", "Vat-Z", "380", "The Sellercompany Incorporated", "The Buyercompany", "1200.00", "0", "0.00", ""},
    // Credit notes.
    {"ubl-tc434-creditnote1.xml", "2019-09-23", "CreditNote", "018304 / 28865", "381", "My Supplier Company", "My Customer Company", "100.11", "0", "0.00", ""},
    {"base-creditnote-correction.xml", "2017-11-13", "CreditNote", "Snippet1", "381", "SupplierOfficialName Ltd", "Buyer Official Name", "1656.25", "0", "331.25", ""},
    {"creditNote_ex.xml", "2018-07-31", "CreditNote", "2018-112", "381", "Säljbolaget AB", "Centrala Inköps Handelsbolag", "500", "0", "100", "249"},
    // CIUS-RO: RON invoices (one stating its VAT twice, in RON, and a payment rounding), an EUR
    // invoice with its VAT in RON, a self-billed invoice with diacritics.
    {"ubl_b2g_example0.xml", "2021-11-12", "Invoice", "TOSL108", "380", "The Sellercompany Incorporated", "Ministerul Finantelor", "1659.59", "0.30", "273.09", "273.09"},
    {"ubl_b2g_example1.xml", "2015-01-09", "Invoice", "12115118", "380", "The Sellercompany Incorporated", "Ministerul Finantelor", "250.33", "0", "20.73", "20.73"},
    {"ubl_b2g_example3.xml", "2020-02-13", "Invoice", "1316/85", "380", "Azienda Unita Sanitaria Locale di Reggio Emilia", "Ministerul Finantelor - Actiuni Generale", "1520.12", "0", "274.12", "628.62"},
    {"eInvoice_ex.xml", "2022-05-31", "Invoice", "6422451356", "380", "Seller SRL", "Buyer SRL", "41340576.71", "0", "6598592.6", "6598592.6"},
    {"invoice_in.xml", "2022-09-01", "Invoice", "FBRAO2094", "389", "SCOALA GIMNAZIALA COMUNA FOENI", "FOREST AND BIOMASS ROMÂNIA S.A.", "11900.00", "0", "1900.00", "1900.00"},
};

// Amounts compared as numbers: "7125" and "7125.00" are the same amount.
void expectAmount(Db &db, const std::optional<std::string> &actual, const std::string &expected, const std::string &what) {
    if (expected.empty()) {
        EXPECT_FALSE(actual.has_value()) << what << " = " << actual.value_or("");
        return;
    }
    ASSERT_TRUE(actual.has_value()) << what << " is NULL";
    EXPECT_EQ(db.value("SELECT $1::numeric = $2::numeric", {*actual, expected}).value(), "t")
        << what << ": " << *actual << " instead of " << expected;
}

class Reader : public ::testing::Test {
protected:
    Db db;
};

TEST_F(Reader, public_samples_give_their_number_date_parties_and_amounts)
{
    for (const Expected &c : kSampleCases) {
        SCOPED_TRACE(c.file);
        std::string xml = readFile(kSamples / c.file);
        Rows r = db.exec("SELECT * FROM o_e_fact_read_xml($1)", {xml});
        ASSERT_EQ(r.size(), 1);
        EXPECT_TRUE(r.isNull(0, "err_xml")) << r.text(0, "err_xml");
        EXPECT_EQ(r.text(0, "data_doc_xml"), c.date);
        EXPECT_EQ(r.text(0, "tip_doc_xml"), c.kind);
        EXPECT_EQ(r.text(0, "nr_doc_xml"), c.number);
        EXPECT_EQ(r.text(0, "type_code_doc_xml"), c.typeCode);
        EXPECT_EQ(r.text(0, "partener_xml"), c.seller);
        EXPECT_EQ(r.text(0, "partener_cump_xml"), c.buyer);
        expectAmount(db, r.get(0, "val_cu_tva_mon_xml"), c.withVat, "val_cu_tva_mon_xml");
        expectAmount(db, r.get(0, "val_rotunjire_plata_xml"), c.rounding, "val_rotunjire_plata_xml");
        expectAmount(db, r.get(0, "val_tva_mon_xml"), c.vat, "val_tva_mon_xml");
        expectAmount(db, r.get(0, "val_tva_lei_xml"), c.vatRon, "val_tva_lei_xml");
    }
}

TEST_F(Reader, text_that_is_not_an_invoice_gives_a_reason_and_no_values)
{
    const std::string ubl = "xmlns:cbc=\"" + kCbcNs + "\"";
    struct Case {
        std::string what;
        Param xml;
    } cases[] = {
        {"NULL", std::nullopt},
        {"empty text", std::string("")},
        {"blanks", std::string("  \n ")},
        {"plain text", std::string("nu este XML & nici factura")},
        {"JSON", std::string("{\"eroare\": \"Nu exista mesaje\"}")},
        {"truncated XML", readFile(kSamples / "ubl-tc434-example1.xml").substr(0, 900)},
        {"another root", std::string("<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\" stare=\"nok\"/>")},
        {"Invoice outside the UBL namespace", std::string("<Invoice><ID>1</ID></Invoice>")},
        {"UBL order", "<Order xmlns=\"" + kUblNs + "Order-2" + "\" " + ubl + "><cbc:ID>7</cbc:ID></Order>"},
        {"invoice with an impossible date",
         "<Invoice xmlns=\"" + kInvoiceNs + "\" " + ubl +
             "><cbc:ID>7</cbc:ID><cbc:IssueDate>2024-02-30</cbc:IssueDate></Invoice>"},
        {"invoice with an amount that is not a number",
         "<Invoice xmlns=\"" + kInvoiceNs + "\" " + ubl +
             " xmlns:cac=\"" + kCacNs + "\"><cbc:ID>7</cbc:ID>"
             "<cac:LegalMonetaryTotal><cbc:TaxInclusiveAmount currencyID=\"RON\">12,50</cbc:TaxInclusiveAmount>"
             "</cac:LegalMonetaryTotal></Invoice>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rows r = db.exec("SELECT * FROM o_e_fact_read_xml($1)", {c.xml});
        ASSERT_EQ(r.size(), 1);
        EXPECT_FALSE(r.text(0, "err_xml").empty());
        for (const char *member : {"data_doc_xml", "tip_doc_xml", "nr_doc_xml", "type_code_doc_xml", "partener_xml",
                                   "partener_cump_xml", "val_cu_tva_mon_xml", "val_rotunjire_plata_xml",
                                   "val_tva_mon_xml", "val_tva_lei_xml"})
            EXPECT_TRUE(r.isNull(0, member)) << member << " = " << r.text(0, member);
    }
}

TEST_F(Reader, a_byte_order_mark_and_white_space_before_the_invoice_are_skipped)
{
    const std::string xml = readFile(kSamples / "ubl_b2g_example1.xml");
    for (const std::string &lead : {std::string("\xEF\xBB\xBF"), std::string(" \r\n\t"), std::string("\xEF\xBB\xBF\n  ")}) {
        Rows r = db.exec("SELECT * FROM o_e_fact_read_xml($1)", {lead + xml});
        EXPECT_TRUE(r.isNull(0, "err_xml")) << r.text(0, "err_xml");
        EXPECT_EQ(r.text(0, "nr_doc_xml"), "12115118");
        EXPECT_EQ(r.text(0, "partener_xml"), "The Sellercompany Incorporated");
    }
}

// The form in which the filing statements and the supplier-message query call the reader: one
// member at a time over a table of texts, bad rows among good ones.
TEST_F(Reader, member_access_over_rows_does_not_stop_at_a_bad_row)
{
    Rows r = db.exec(
        "SELECT (o_e_fact_read_xml(x)).err_xml, (o_e_fact_read_xml(x)).nr_doc_xml "
        "FROM (VALUES (1, 'nu'), (2, $1), (3, '<a/>')) AS t(n, x) ORDER BY n",
        {readFile(kSamples / "ubl_b2g_example1.xml")});
    ASSERT_EQ(r.size(), 3);
    EXPECT_FALSE(r.isNull(0, 0));
    EXPECT_TRUE(r.isNull(1, 0));
    EXPECT_EQ(r.text(1, 1), "12115118");
    EXPECT_FALSE(r.isNull(2, 0));
}

class Messages : public ::testing::Test {
protected:
    Db db;
    // Keys of this process: parallel test processes never touch each other's rows.
    std::string tag = "t" + std::to_string(::getpid());

    std::vector<std::vector<std::string>> listRows() {
        Rows r = db.exec("SELECT data_creare, cif, id_solicitare, detalii, tip, id FROM temp_lista_mesaje ORDER BY ctid");
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < r.size(); ++i) {
            std::vector<std::string> row;
            for (int c = 0; c < 6; ++c) row.push_back(r.get(i, c).value_or("<null>"));
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(Messages, a_list_page_leaves_exactly_its_messages)
{
    db.value("SELECT * FROM o_efact_umplu_msg($1)", {std::string(R"({"mesaje": [{"id": "de pe pagina anterioara"}]})")});
    const std::string page1 = R"({"mesaje": [
        {"data_creare": "202503101200", "cif": "12345674", "id_solicitare": "5001", "detalii": "Factura cu id_incarcare=5001 emisa de cif_emitent=8000000000 pentru cif_beneficiar=12345674", "tip": "FACTURA PRIMITA", "id": "3001"},
        {"data_creare": "202503101201", "cif": "12345674", "id_solicitare": 5002, "detalii": "Erori \"factura\" & <x> ș", "tip": "ERORI FACTURA", "id": 3002},
        {"data_creare": "202503101202", "cif": "12345674", "id_solicitare": "5003", "detalii": "d", "tip": "FACTURA TRIMISA", "id": "3003"}],
        "serial": "1234AA456", "cui": "12345674", "titlu": "Lista Mesaje", "numar_total_pagini": 2})";
    EXPECT_EQ(db.value("SELECT * FROM o_efact_umplu_msg($1)", {page1}).value(), "3");
    auto rows = listRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"202503101200", "12345674", "5001",
                                                   "Factura cu id_incarcare=5001 emisa de cif_emitent=8000000000 pentru cif_beneficiar=12345674",
                                                   "FACTURA PRIMITA", "3001"}));
    // Numbers in the page are read as their text.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"202503101201", "12345674", "5002", "Erori \"factura\" & <x> ș",
                                                   "ERORI FACTURA", "3002"}));
    EXPECT_EQ(rows[2][5], "3003");

    // The next page replaces the first; a missing member is NULL.
    EXPECT_EQ(db.value("SELECT * FROM o_efact_umplu_msg($1)",
                       {R"({"mesaje": [{"data_creare": "202503111000", "id": "3004", "tip": "FACTURA PRIMITA"}]})"}).value(), "1");
    rows = listRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"202503111000", "<null>", "<null>", "<null>", "FACTURA PRIMITA", "3004"}));

    // Pages without messages leave the table empty.
    for (const char *empty : {R"({"mesaje": []})", R"({"eroare": "Nu exista mesaje in intervalul selectat", "titlu": "Lista Mesaje"})"}) {
        db.value("SELECT * FROM o_efact_umplu_msg($1)", {std::string(empty)});
        EXPECT_TRUE(listRows().empty()) << empty;
    }
}

// Two operators downloading at the same moment: each session reads back its own page, whatever the
// other filled meanwhile.
TEST_F(Messages, each_session_keeps_its_own_page)
{
    Db other;
    const auto pageOf = [](const char *id) { return "{\"mesaje\": [{\"id\": \"" + std::string(id) + "\"}]}"; };
    db.value("SELECT * FROM o_efact_umplu_msg($1)", {pageOf("ana-1")});
    other.value("SELECT * FROM o_efact_umplu_msg($1)", {pageOf("ion-1")});
    EXPECT_EQ(db.value("SELECT string_agg(id, ',') FROM temp_lista_mesaje").value(), "ana-1");
    db.value("SELECT * FROM o_efact_umplu_msg($1)", {pageOf("ana-2")});
    EXPECT_EQ(other.value("SELECT string_agg(id, ',') FROM temp_lista_mesaje").value(), "ion-1");
    EXPECT_EQ(db.value("SELECT string_agg(id, ',') FROM temp_lista_mesaje").value(), "ana-2");
}

TEST_F(Messages, a_malformed_page_is_refused_with_22023_and_a_message_naming_the_cause)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case {
        std::string page;
        const char *mustContain;
    } cases[] = {
        {"<html>Service unavailable</html>", "nu este JSON valid"},
        {"{\"mesaje\": [", "nu este JSON valid"},
        {R"({"mesaje": [{"id": "3001", "detalii": "a\u0000b"}]})", "\\u0000"},
        {"{\"mesaje\": " + deep + "}", "imbricata prea adanc"},
        {R"({"mesaje": [{"id": 1e1000000}]})", "numar in afara domeniului"},
        {"[{\"id\": \"1\"}]", "obiect"},
        {"{\"mesaje\": {\"id\": \"1\"}}", "mesaje"},
        {"{\"mesaje\": [\"3001\"]}", "mesaje"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page.substr(0, 60));
        db.value("SELECT * FROM o_efact_umplu_msg($1)", {std::string(R"({"mesaje": [{"id": "de pe pagina anterioara"}]})")});
        DbError e = db.failure("SELECT * FROM o_efact_umplu_msg($1)", {c.page});
        EXPECT_EQ(e.sqlstate, "22023");
        EXPECT_TRUE(std::string(e.what()).starts_with("o_efact_umplu_msg: ")) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.mustContain), std::string::npos) << e.what();
        // The refusal comes before the earlier page's rows are removed.
        EXPECT_EQ(listRows().size(), 1u);
    }
}

// The state of every row that filing a message may touch, with each row's physical position: an
// update moves a row even when it writes the same values.
std::string filedState(Db &db, const std::string &id) {
    Rows r = db.exec(
        "SELECT 'toate', ctid::text, t::text FROM anaf_e_fact_msg_toate t WHERE msg_id = $1 "
        "UNION ALL SELECT 'furn', ctid::text, f::text FROM anaf_e_fact_furn_msg f WHERE msg_id = $1 "
        "UNION ALL SELECT 'msg', ctid::text, m::text FROM anaf_e_fact_msg m WHERE id_mesaj = $1 ORDER BY 1",
        {id});
    std::string out;
    for (int i = 0; i < r.size(); ++i) out += r.text(i, 0) + " " + r.text(i, 1) + " " + r.text(i, 2) + "\n";
    return out;
}

class Filing : public Messages {
protected:
    // A demo document with its upload record, and the invoice XML ANAF would send back for it.
    struct Uploaded {
        std::string data, tip, nr, partener, index, xml;
    };
    Uploaded uploadedDocument() {
        Rows d = db.exec("SELECT data_doc::text, tip_doc, nr_doc, partener FROM doc "
                         "WHERE partener = 'Ferma \"Izvorul\" <Nord> SRL' ORDER BY data_doc LIMIT 1");
        Uploaded u{d.text(0, 0), d.text(0, 1), d.text(0, 2), d.text(0, 3), "IDX-" + tag, ""};
        db.exec("DELETE FROM anaf_e_fact WHERE data_doc = $1::date AND tip_doc = $2 AND nr_doc = $3", {u.data, u.tip, u.nr});
        db.exec("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare) VALUES ($1::date, $2, $3, $4)",
                {u.data, u.tip, u.nr, u.index});
        u.xml = db.value("SELECT o_gen_xml_efactura_furn($1::date, $2, $3)", {u.data, u.tip, u.nr}).value();
        return u;
    }
    void file(const std::string &id, const Param &index, const Param &xml, const std::string &type,
              const std::string &created = "202503101200") {
        db.exec("SELECT * FROM o_anaf_e_fact_msg_ins($1, $2, $3, $4, $5, $6, $7, $8::bytea)",
                {id, index, xml, std::string("detalii ") + id, type, std::string("<semnatura/>"), created,
                 std::string("\\x504b0304")});
    }
};

TEST_F(Filing, a_sent_invoice_is_filed_under_its_document_once)
{
    RolledBack tx(db);
    Uploaded u = uploadedDocument();
    std::string id = "M1-" + tag;
    file(id, u.index, u.xml, "FACTURA TRIMISA");

    Rows t = db.exec("SELECT * FROM anaf_e_fact_msg_toate WHERE msg_id = $1", {id});
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t.text(0, "msg_index_incarcare"), u.index);
    EXPECT_EQ(t.text(0, "nr_doc_xml"), u.nr);
    EXPECT_EQ(t.text(0, "data_doc_xml"), u.data);
    EXPECT_EQ(t.text(0, "type_code_doc_xml"), "389");
    // For a sent invoice the partner is its buyer.
    EXPECT_EQ(t.text(0, "partener_xml"), db.value("SELECT eu FROM eu").value());
    EXPECT_FALSE(t.isNull(0, "val_cu_tva_mon_xml"));
    EXPECT_FALSE(t.isNull(0, "data_ins_kesp"));
    EXPECT_TRUE(t.isNull(0, "err_ins_kesp")) << t.text(0, "err_ins_kesp");

    Rows m = db.exec("SELECT data_doc::text, tip_doc, nr_doc, mesaj, mesaj_data, index_incarcare, mesaj_semnatura, "
                     "encode(mesaj_zip, 'hex') FROM anaf_e_fact_msg WHERE id_mesaj = $1", {id});
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m.text(0, 0), u.data);
    EXPECT_EQ(m.text(0, 1), u.tip);
    EXPECT_EQ(m.text(0, 2), u.nr);
    EXPECT_EQ(m.text(0, 3), u.xml);
    EXPECT_EQ(m.text(0, 4), "202503101200");
    EXPECT_EQ(m.text(0, 5), u.index);
    EXPECT_EQ(m.text(0, 6), "<semnatura/>");
    EXPECT_EQ(m.text(0, 7), "504b0304");

    std::string before = filedState(db, id);
    file(id, u.index, u.xml, "FACTURA TRIMISA");
    EXPECT_EQ(filedState(db, id), before);
}

TEST_F(Filing, a_received_invoice_stored_by_the_download_is_filed_for_suppliers_once)
{
    RolledBack tx(db);
    std::string id = "M2-" + tag;
    std::string xml = readFile(kSamples / "invoice_in.xml");
    // The download stores the row first, with the fiscal code the routine does not receive.
    db.exec("INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id, msg_cif, msg_index_incarcare, msg_tip, msg_factura_xml) "
            "VALUES ('202503101300', $1, '12345674', '777', 'FACTURA PRIMITA', $2)", {id, xml});
    file(id, std::string("777"), xml, "FACTURA PRIMITA", "202503101300");

    Rows f = db.exec("SELECT msg_cif, msg_xml, msg_tip, data_ins_kesp, err_ins_kesp FROM anaf_e_fact_furn_msg WHERE msg_id = $1", {id});
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f.text(0, "msg_cif"), "12345674");
    EXPECT_EQ(f.text(0, "msg_xml"), xml);
    EXPECT_FALSE(f.isNull(0, "data_ins_kesp"));
    EXPECT_TRUE(f.isNull(0, "err_ins_kesp"));
    Rows t = db.exec("SELECT partener_xml, nr_doc_xml, val_tva_lei_xml::text FROM anaf_e_fact_msg_toate WHERE msg_id = $1", {id});
    EXPECT_EQ(t.text(0, 0), "SCOALA GIMNAZIALA COMUNA FOENI");  // the seller of a received invoice
    EXPECT_EQ(t.text(0, 1), "FBRAO2094");
    EXPECT_EQ(t.text(0, 2), "1900.00");
    EXPECT_EQ(db.value("SELECT count(*) FROM anaf_e_fact_msg WHERE id_mesaj = $1", {id}).value(), "0");

    std::string before = filedState(db, id);
    file(id, std::string("777"), xml, "FACTURA PRIMITA", "202503101300");
    EXPECT_EQ(filedState(db, id), before);
}

TEST_F(Filing, messages_that_cannot_be_filed_record_why_and_stay_unchanged_on_a_second_call)
{
    RolledBack tx(db);
    struct Case {
        std::string id;
        Param index, xml;
        std::string type, mustContain;
        int furnRows;
    } cases[] = {
        {"M3-" + tag, std::string("NO-SUCH-" + tag), std::string("<header xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\"/>"),
         "ERORI FACTURA", "NO-SUCH-" + tag, 0},
        {"M4-" + tag, std::string("888"), std::string("nu este XML"), "FACTURA PRIMITA", "XML", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        file(c.id, c.index, c.xml, c.type);
        Rows t = db.exec("SELECT data_ins_kesp, err_ins_kesp, nr_doc_xml FROM anaf_e_fact_msg_toate WHERE msg_id = $1", {c.id});
        ASSERT_EQ(t.size(), 1);
        EXPECT_TRUE(t.isNull(0, "data_ins_kesp"));
        EXPECT_NE(t.text(0, "err_ins_kesp").find(c.mustContain), std::string::npos) << t.text(0, "err_ins_kesp");
        EXPECT_EQ(db.value("SELECT count(*) FROM anaf_e_fact_msg WHERE id_mesaj = $1", {c.id}).value(), "0");
        EXPECT_EQ(db.value("SELECT count(*) FROM anaf_e_fact_furn_msg WHERE msg_id = $1", {c.id}).value(),
                  std::to_string(c.furnRows));
        std::string before = filedState(db, c.id);
        file(c.id, c.index, c.xml, c.type);
        EXPECT_EQ(filedState(db, c.id), before);
    }
    DbError e = db.failure("SELECT * FROM o_anaf_e_fact_msg_ins('', '1', NULL, NULL, 'FACTURA PRIMITA', NULL, '202503101200', NULL)");
    EXPECT_EQ(e.sqlstate, "22023");
}

TEST_F(Filing, the_view_names_the_document_of_a_message_through_its_upload_index)
{
    RolledBack tx(db);
    Uploaded u = uploadedDocument();
    // A second upload record with the same index must not double the message.
    db.exec("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare) VALUES ('2001-01-01', 'FactFI', 'VECHI', $1)",
            {u.index});
    db.exec("INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id, msg_index_incarcare, msg_tip, nr_doc_xml, data_doc_xml) VALUES "
            "('202503101200', $1, $2, 'FACTURA TRIMISA', 'X1', '2025-03-01'),"
            "('202503101200', $3, 'ALT-INDEX', 'ERORI FACTURA', NULL, NULL),"
            "('202503101200', $4, NULL, 'FACTURA PRIMITA', NULL, NULL)",
            {"V1-" + tag, u.index, "V2-" + tag, "V3-" + tag});
    Rows r = db.exec("SELECT msg_id, data_doc_kesp::text, tip_doc_kesp, nr_doc_kesp, nr_doc_xml, data_doc_xml::text, msg_tip "
                     "FROM view_anaf_e_fact_msg_toate_extins WHERE msg_id LIKE '%' || $1 ORDER BY msg_id", {tag});
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r.text(0, 1), u.data);
    EXPECT_EQ(r.text(0, 2), u.tip);
    EXPECT_EQ(r.text(0, 3), u.nr);
    EXPECT_EQ(r.text(0, 4), "X1");
    EXPECT_EQ(r.text(0, 5), "2025-03-01");
    for (int i : {1, 2})
        for (int c : {1, 2, 3}) EXPECT_TRUE(r.isNull(i, c)) << r.text(i, 0);

    // Every msg_ column of the table is in the view.
    Rows cols = db.exec("SELECT column_name FROM information_schema.columns WHERE table_name = 'anaf_e_fact_msg_toate' "
                        "AND column_name LIKE 'msg\\_%' EXCEPT SELECT column_name FROM information_schema.columns "
                        "WHERE table_name = 'view_anaf_e_fact_msg_toate_extins'");
    EXPECT_EQ(cols.size(), 0) << cols.text(0, 0);
}

TEST_F(Messages, the_reply_message_carries_index_and_text_escaped)
{
    const std::string text = "Factura nu ne aparține: \"CUI\" greșit & <marfă> nelivrată";
    std::string xml = db.value("SELECT o_gen_xml_efact_trimite_mesaj($1, $2)", {std::string("4009876"), text}).value();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    pugi::xml_node h = doc.document_element();
    EXPECT_STREQ(h.name(), "header");
    EXPECT_STREQ(h.attribute("xmlns").value(), "mfp:anaf:dgti:spv:reqMesaj:v1");
    EXPECT_STREQ(h.attribute("index_incarcare").value(), "4009876");
    EXPECT_EQ(std::string(h.attribute("message").value()), text);
    for (const char *sql : {"SELECT o_gen_xml_efact_trimite_mesaj('', 'text')", "SELECT o_gen_xml_efact_trimite_mesaj('1', NULL)"})
        EXPECT_EQ(db.failure(sql).sqlstate, "22023") << sql;
}

class ETransport : public Messages {};

TEST_F(ETransport, a_notification_declares_the_documents_goods_route_and_vehicle)
{
    Rows d = db.exec("SELECT data_doc::text, tip_doc, nr_doc, partener FROM doc d WHERE partener = 'Agro & Co SRL' "
                     "AND EXISTS (SELECT 1 FROM doc_linii l WHERE (l.data_doc, l.tip_doc, l.nr_doc) = (d.data_doc, d.tip_doc, d.nr_doc) "
                     "AND l.cod_tarifar IS NULL) ORDER BY 1 LIMIT 1");
    ASSERT_EQ(d.size(), 1) << "a demo document of Agro & Co with a service line";
    std::vector<Param> key = {d.text(0, 0), d.text(0, 1), d.text(0, 2), std::string("2")};
    std::string xml = db.value("SELECT o_gen_xml_etransp($1::date, $2, $3, $4::integer)", key).value();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "eTransport");
    EXPECT_STREQ(root.attribute("xmlns").value(), "mfp:anaf:dgti:eTransport:declaratie:v2");
    EXPECT_STREQ(root.attribute("codDeclarant").value(), "12345674");
    EXPECT_EQ(std::string(root.attribute("refDeclarant").value()), d.text(0, 2) + "/2");
    pugi::xml_node n = root.child("notificare");
    EXPECT_STREQ(n.attribute("codTipOperatiune").value(), "30");
    EXPECT_FALSE(n.child("corectie"));

    // The goods are the lines with a tariff code, in line order, worth their net value in RON.
    Rows lines = db.exec("SELECT articol, cod_tarifar, um, round(cantitate * pret_mon, 2)::text, "
                         "coalesce(greutate_kg, cantitate)::numeric(15,2)::text FROM doc_linii "
                         "WHERE data_doc = $1::date AND tip_doc = $2 AND nr_doc = $3 AND cod_tarifar IS NOT NULL ORDER BY nr_linie",
                         {key[0], key[1], key[2]});
    auto goods = children(n, "bunuriTransportate");
    ASSERT_EQ(goods.size(), static_cast<size_t>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::string(goods[i].attribute("denumireMarfa").value()), lines.text(i, 0));
        EXPECT_EQ(std::string(goods[i].attribute("codTarifar").value()), lines.text(i, 1));
        EXPECT_EQ(std::string(goods[i].attribute("codUnitateMasura").value()), lines.text(i, 2));
        EXPECT_EQ(std::string(goods[i].attribute("valoareLeiFaraTva").value()), lines.text(i, 3));
        EXPECT_EQ(std::string(goods[i].attribute("greutateNeta").value()), lines.text(i, 4));
    }
    pugi::xml_node partner = n.child("partenerComercial");
    EXPECT_EQ(std::string(partner.attribute("denumire").value()), "Agro & Co SRL");
    EXPECT_STREQ(partner.attribute("cod").value(), "23456783");
    EXPECT_STREQ(n.child("dateTransport").attribute("nrVehicul").value(), "B123TVK");
    EXPECT_EQ(std::string(n.child("dateTransport").attribute("dataTransport").value()), d.text(0, 0));
    EXPECT_STREQ(n.child("locStartTraseuRutier").child("locatie").attribute("codJudet").value(), "12");  // Cluj
    EXPECT_STREQ(n.child("locFinalTraseuRutier").child("locatie").attribute("codJudet").value(), "40");  // Bucharest
    EXPECT_EQ(std::string(n.child("documenteTransport").attribute("numarDocument").value()), d.text(0, 2));
}

// The UIT that a transport has decides between notification and correction, and is what deletion
// and confirmation name; a deleted notification has none.
TEST_F(ETransport, later_declarations_follow_the_transports_uit)
{
    RolledBack tx(db);
    Rows d = db.exec("SELECT data_doc::text, tip_doc, nr_doc FROM doc WHERE partener = 'Cereale Bărăgan SA' ORDER BY 1 LIMIT 1");
    std::vector<Param> key = {d.text(0, 0), d.text(0, 1), d.text(0, 2), std::string("1")};
    auto xmlOf = [&](const char *routine) {
        std::string xml = db.value(std::string("SELECT ") + routine + "($1::date, $2, $3, $4::integer)", key).value();
        auto doc = std::make_unique<pugi::xml_document>();
        EXPECT_TRUE(doc->load_string(xml.c_str())) << xml;
        return doc;
    };
    auto record = [&](const char *action, const Param &uit, const char *when) {
        db.exec("INSERT INTO anaf_e_transp_actiuni (data_doc, tip_doc, nr_doc, scv, cand, actiune, uit) "
                "VALUES ($1::date, $2, $3, $4::integer, $5::timestamp, $6, $7)",
                {key[0], key[1], key[2], key[3], std::string(when), std::string(action), uit});
    };
    for (const char *routine : {"o_gen_xml_etransp_sterge", "o_gen_xml_etransp_confirm"})
        EXPECT_EQ(db.failure(std::string("SELECT ") + routine + "($1::date, $2, $3, $4::integer)", key).sqlstate, "P0002")
            << routine;

    record("notificare", std::string("UIT0001"), "2025-03-01 10:00");
    record("eroare corectie", std::string("UIT0001"), "2025-03-01 11:00");
    EXPECT_STREQ(xmlOf("o_gen_xml_etransp")->document_element().child("notificare").child("corectie").attribute("uit").value(), "UIT0001");
    EXPECT_STREQ(xmlOf("o_gen_xml_etransp_sterge")->document_element().child("stergere").attribute("uit").value(), "UIT0001");
    auto confirm = xmlOf("o_gen_xml_etransp_confirm");
    EXPECT_STREQ(confirm->document_element().child("confirmare").attribute("uit").value(), "UIT0001");
    EXPECT_STREQ(confirm->document_element().child("confirmare").attribute("tipConfirmare").value(), "10");
    // Another transport of the same document has its own UIT.
    key[3] = std::string("2");
    EXPECT_FALSE(xmlOf("o_gen_xml_etransp")->document_element().child("notificare").child("corectie"));
    key[3] = std::string("1");

    record("stergere", std::nullopt, "2025-03-02 09:00");
    EXPECT_FALSE(xmlOf("o_gen_xml_etransp")->document_element().child("notificare").child("corectie"));
    EXPECT_EQ(db.failure("SELECT o_gen_xml_etransp_confirm($1::date, $2, $3, $4::integer)", key).sqlstate, "P0002");
}

TEST_F(ETransport, documents_that_cannot_be_declared_are_refused)
{
    struct Case {
        const char *what, *sql, *mustContain;
    } cases[] = {
        {"foreign partner", "SELECT o_gen_xml_etransp(data_doc, tip_doc, nr_doc, 1) FROM doc WHERE partener = 'Gabona Kft.' LIMIT 1", "frontierei"},
        {"no partener row", "SELECT o_gen_xml_etransp(data_doc, tip_doc, nr_doc, 1) FROM doc WHERE nr_doc = 'AF009999'", "AF009999"},
    };
    for (const Case &c : cases) {
        DbError e = db.failure(c.sql);
        EXPECT_NE(std::string(e.what()).find(c.mustContain), std::string::npos) << c.what << ": " << e.what();
    }
    RolledBack tx(db);
    Rows d = db.exec("SELECT data_doc::text, tip_doc, nr_doc, emitent FROM doc WHERE partener = 'Agro & Co SRL' ORDER BY 1 LIMIT 1");
    std::vector<Param> key = {d.text(0, 0), d.text(0, 1), d.text(0, 2)};
    db.exec("UPDATE emitent SET transport_nr = NULL WHERE emitent = $1", {d.text(0, 3)});
    EXPECT_NE(std::string(db.failure("SELECT o_gen_xml_etransp($1::date, $2, $3, 1)", key).what()).find("vehiculului"),
              std::string::npos);
}

TEST_F(ETransport, a_vehicle_change_carries_its_values)
{
    std::string xml = db.value("SELECT o_gen_xml_etransp_modif_vehicul($1, $2::timestamp, $3, $4, $5, $6, $7)",
                               {std::string("UIT9"), std::string("2024-05-05 14:03:09"), std::string("b 12-xyz"),
                                std::string("B-99-ABC"), std::string(""), std::string("Avarie & <remorcă> \"nouă\""),
                                std::string("D")})
                          .value();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.attribute("declPostAvarie").value(), "D");
    pugi::xml_node m = root.child("modifVehicul");
    EXPECT_STREQ(m.attribute("uit").value(), "UIT9");
    EXPECT_STREQ(m.attribute("dataModificare").value(), "2024-05-05T14:03:09");
    EXPECT_STREQ(m.attribute("nrVehicul").value(), "B12XYZ");
    EXPECT_STREQ(m.attribute("nrRemorca1").value(), "B99ABC");
    EXPECT_FALSE(m.attribute("nrRemorca2"));
    EXPECT_EQ(std::string(m.attribute("observatii").value()), "Avarie & <remorcă> \"nouă\"");

    std::string normal = db.value("SELECT o_gen_xml_etransp_modif_vehicul('UIT9', '2024-05-05 14:03:09', 'B12XYZ', NULL, NULL, NULL, 'N')").value();
    EXPECT_EQ(normal.find("declPostAvarie"), std::string::npos);
    EXPECT_EQ(db.failure("SELECT o_gen_xml_etransp_modif_vehicul('', now()::timestamp, 'B1', NULL, NULL, NULL, NULL)").sqlstate, "22023");
}

}  // namespace
