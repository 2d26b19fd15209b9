#pragma once
// The ANAF client's e-Factura operations: a demo document's key, the upload record as the database
// holds it, and the generators' output, read beside the client on connections of the test's own.

#include "anaf_fixture.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <optional>
#include <string>

namespace anaf_test {

// ANAF's answer to an upload: the root's attributes, and an Errors child when `errors` is given.
inline std::string uploadXml(const std::string &attributes, const std::string &errors = {})
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<header xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" " +
                      attributes;
    return xml + (errors.empty() ? "/>" : "><Errors errorMessage=\"" + errors + "\"/></header>");
}

struct DocKey {
    tarvokin::Date dataDoc;
    std::string tipDoc;
    std::string nrDoc;
};

// One anaf_e_fact row, a null column as std::nullopt.
struct UploadRecord {
    std::optional<std::string> dataIncarcare, indexIncarcare, errIncarcare, stare, dataStare;
};

class EfacturaTest : public AnafTest {
protected:
    EfacturaTest() { dmCon.glEuCuiNum = "12345674"; }

    // The listed demo document of that number.
    DocKey doc(const std::string &nrDoc)
    {
        tarvokin::db::Connection connection(tarvokin::testsupport::pgSettings(company.name()));
        tarvokin::db::Query q(connection, "doc", "select data_doc, tip_doc from doc where nr_doc = :n and tip_doc = 'FactFI'");
        q.param("n").setString(nrDoc);
        q.open();
        EXPECT_EQ(q.recordCount(), 1) << nrDoc;
        return DocKey{q.asDate("data_doc"), q.asString("tip_doc"), nrDoc};
    }

    // The upload record of a key; std::nullopt when there is none. Fails the test on two rows.
    std::optional<UploadRecord> record(const DocKey &key)
    {
        tarvokin::db::Connection connection(tarvokin::testsupport::pgSettings(company.name()));
        tarvokin::db::Query q(connection, "anaf_e_fact",
                              "select data_incarcare, index_incarcare, err_incarcare, stare, data_stare::text as data_stare"
                              " from anaf_e_fact where data_doc = :d and tip_doc = :t and nr_doc = :n");
        q.param("d").setDate(key.dataDoc);
        q.param("t").setString(key.tipDoc);
        q.param("n").setString(key.nrDoc);
        q.open();
        EXPECT_LE(q.recordCount(), 1);
        if (q.recordCount() == 0)
            return std::nullopt;
        auto field = [&](const char *name) -> std::optional<std::string> {
            if (q.isNull(name))
                return std::nullopt;
            return q.asString(name);
        };
        return UploadRecord{field("data_incarcare"), field("index_incarcare"), field("err_incarcare"), field("stare"),
                            field("data_stare")};
    }

    // An upload record written beside the client; a null index or state when given nullptr.
    void putRecord(const DocKey &key, const char *index, const char *stare)
    {
        auto literal = [](const char *text) { return text ? "'" + std::string(text) + "'" : std::string("NULL"); };
        company.run("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, data_incarcare, index_incarcare,"
                    " err_incarcare, stare, data_stare) VALUES ('" + tarvokin::toIsoDate(key.dataDoc) + "', '" +
                    key.tipDoc + "', '" + key.nrDoc + "', '202603011200', " + literal(index) + ", '', " +
                    literal(stare) + ", '2026-03-02 10:00:00')");
    }

    // What a generator gives for a key.
    static std::string generated(tarvokin::db::StoredProc &generator, const DocKey &key)
    {
        generator.param("pdatadoc").setDate(key.dataDoc);
        generator.param("ptipdoc").setString(key.tipDoc);
        generator.param("pnrdoc").setString(key.nrDoc);
        generator.execute();
        return generator.output();
    }
};

} // namespace anaf_test
