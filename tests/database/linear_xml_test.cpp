// The routines join the lines of a long document as text, in linear time; what they write must be
// byte for byte what xmlagg, which copies the whole gathered XML for every line, wrote. The test
// rebuilds each routine with xmlagg from the routine's own definition and compares the outputs on
// documents of many lines.
#include "routines_support.h"

using namespace routines_test;

namespace {

// The routine's definition with every "string_agg((X)::text, '' ORDER BY K)::xml" written as
// "xmlagg((X) ORDER BY K)" and the routine renamed; `aggregates` is how many there must be.
std::string withXmlagg(std::string def, const std::string &name, const std::string &renamed, int aggregates)
{
    auto replaceOnce = [&def](std::size_t from, const std::string &what, const std::string &with) {
        std::size_t at = def.find(what, from);
        if (at == std::string::npos) throw std::logic_error("'" + what + "' not found");
        def.replace(at, what.size(), with);
        return at + with.size();
    };
    replaceOnce(0, "FUNCTION public." + name + "(", "FUNCTION public." + renamed + "(");
    int found = 0;
    for (std::size_t at = def.find("string_agg(("); at != std::string::npos; at = def.find("string_agg((", at)) {
        at = replaceOnce(at, "string_agg((", "xmlagg((");
        at = replaceOnce(at, ")::text, ''", ")");
        at = replaceOnce(at, ")::xml", ")");
        ++found;
    }
    EXPECT_EQ(found, aggregates) << "aggregates of " << name;
    return def;
}

void defineWithXmlagg(Db &db, const std::string &signature, const std::string &renamed, int aggregates)
{
    std::string name = signature.substr(0, signature.find('('));
    std::string def = db.value("SELECT pg_get_functiondef($1::regprocedure)", {signature}).value();
    db.exec(withXmlagg(def, name, renamed, aggregates));
}

// A document of `lines` lines: VAT categories S (three rates), AE and Z, prices of both signs,
// names with markup characters and diacritics, items with and without a code, weights given and
// implied by the unit, so that every branch of a line's XML repeats many times.
void insertLongDocument(Db &db, const std::string &nr, int lines, double sign)
{
    db.exec("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener, moneda, curs, data_scadenta, emitent) "
            "SELECT '2025-02-03', 'FactFI', $1, 'Agro & Co SRL', 'RON', 1, '2025-03-05', "
            "       (SELECT emitent FROM emitent WHERE o_etransp_nr_auto(transport_nr) IS NOT NULL ORDER BY 1 LIMIT 1)",
            {nr});
    db.exec("INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, cod_articol, um, cantitate, "
            "                       pret_mon, cota_tva, categorie_tva, cod_tarifar, greutate_kg) "
            "SELECT '2025-02-03', 'FactFI', $1, i, "
            "       format('Articol <%s> & \"%s\" ăîșțâ', i, i % 7), "
            "       CASE WHEN i % 3 = 0 THEN 'COD-' || i END, "
            "       CASE WHEN i % 2 = 0 THEN 'KGM' ELSE 'H87' END, "
            "       (i % 50) + 1.125, "
            "       $3::numeric * ((i % 13) + 0.3333) * CASE WHEN i % 17 = 0 THEN -1 ELSE 1 END, "
            "       (ARRAY[19, 9, 5])[i % 3 + 1], "
            "       CASE WHEN i % 11 = 0 THEN 'AE' WHEN i % 29 = 0 THEN 'Z' ELSE 'S' END, "
            "       '10019900', "
            "       CASE WHEN i % 2 = 1 THEN (i % 9) + 0.5 END "
            "  FROM generate_series(1, $2::integer) i",
            {nr, std::to_string(lines), std::to_string(sign)});
}

class LinearXml : public ::testing::Test {
protected:
    Db db;
};

TEST_F(LinearXml, a_long_invoice_and_credit_note_are_the_bytes_xmlagg_wrote)
{
    RolledBack tx(db);
    defineWithXmlagg(db, "o_efact_ubl(date,text,text,boolean,text)", "o_efact_ubl_xmlagg", 2);
    insertLongDocument(db, "LIN-1", 1500, 1);
    insertLongDocument(db, "LIN-2", 1500, -1);
    struct Case {
        const char *nr;
        const char *selfBilled;
        const char *root;
    };
    for (const Case &c : {Case{"LIN-1", "true", "<Invoice"}, Case{"LIN-1", "false", "<Invoice"},
                          Case{"LIN-2", "false", "<CreditNote"}}) {
        SCOPED_TRACE(std::string(c.nr) + " self-billed " + c.selfBilled);
        std::vector<Param> args = {std::string(c.nr), std::string(c.selfBilled)};
        std::string linear = db.value("SELECT o_efact_ubl('2025-02-03', 'FactFI', $1, $2::boolean, 'test')", args).value();
        std::string xmlagg =
            db.value("SELECT o_efact_ubl_xmlagg('2025-02-03', 'FactFI', $1, $2::boolean, 'test')", args).value();
        EXPECT_NE(linear.find(c.root), std::string::npos);
        EXPECT_NE(linear.find("<cbc:ID>1500</cbc:ID>"), std::string::npos) << "the last line is written";
        EXPECT_EQ(linear.size(), xmlagg.size());
        EXPECT_TRUE(linear == xmlagg) << "the outputs first differ at byte "
                                      << std::mismatch(linear.begin(), linear.end(), xmlagg.begin(), xmlagg.end()).first - linear.begin();
    }
}

TEST_F(LinearXml, a_long_transport_declaration_is_the_bytes_xmlagg_wrote)
{
    RolledBack tx(db);
    defineWithXmlagg(db, "o_gen_xml_etransp(date,text,text,integer)", "o_gen_xml_etransp_xmlagg", 1);
    insertLongDocument(db, "LIN-TR", 1500, 1);
    std::string linear = db.value("SELECT o_gen_xml_etransp('2025-02-03', 'FactFI', 'LIN-TR', 1)").value();
    std::string xmlagg = db.value("SELECT o_gen_xml_etransp_xmlagg('2025-02-03', 'FactFI', 'LIN-TR', 1)").value();
    EXPECT_NE(linear.find("denumireMarfa=\"Articol &lt;1500&gt;"), std::string::npos) << "the last line is written";
    EXPECT_EQ(linear.size(), xmlagg.size());
    EXPECT_TRUE(linear == xmlagg);
}

// A document without lines still has no lines: the aggregate of no rows stays NULL, as xmlagg's did.
TEST_F(LinearXml, a_transport_of_no_goods_is_still_refused)
{
    RolledBack tx(db);
    insertLongDocument(db, "LIN-0", 0, 1);
    EXPECT_EQ(db.failure("SELECT o_gen_xml_etransp('2025-02-03', 'FactFI', 'LIN-0', 1)").sqlstate, "P0002");
}

}  // namespace
