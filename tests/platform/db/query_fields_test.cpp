// Declared fields against what the result delivers, and parameters reaching the server as values.
#include "db_test.h"

#include "platform/db/database_error.h"
#include "platform/db/query.h"

using namespace tarvokin;
using namespace tarvokin::db;
using namespace tarvokin::db::test;

namespace {

std::string openFailure(Query& query)
{
    try {
        query.open();
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "opened";
}

} // namespace

class QueryFields : public DbTest {};

TEST_F(QueryFields, open_fails_naming_the_query_and_the_field_it_cannot_map)
{
    exec("CREATE TABLE eu (cod_cci varchar(20), data_doc text, extra int)");
    exec("INSERT INTO eu VALUES ('RO 123', '2024-01-01', 1)");
    Connection con(settings());

    struct Case {
        FieldDef field;
        const char* outcome;
    } cases[] = {
        {FieldDef::text("cod_cci", 20), "opened"},
        {FieldDef::text("cod_cci", 3), "opened"}, // lengths are not compared
        {FieldDef::longText("cod_cci"), "opened"},
        {FieldDef::text("cod_cci_num", 20), "dsEu: declared field \"cod_cci_num\" is missing from the result"},
        {FieldDef::date("data_doc"), "dsEu: field \"data_doc\" is declared as date but the result delivers text"},
        {FieldDef::text("extra", 5), "dsEu: field \"extra\" is declared as text but the result delivers integer"},
    };
    for (const Case& c : cases) {
        Query eu(con, "dsEu", "SELECT * FROM eu");
        eu.setFields({c.field});
        EXPECT_EQ(openFailure(eu), c.outcome) << c.field.name;
        EXPECT_EQ(eu.isOpen(), std::string(c.outcome) == "opened");
    }
}

TEST_F(QueryFields, declared_fields_are_the_query_fields_and_extra_columns_are_ignored)
{
    exec("CREATE TABLE eu (cod_cci varchar(20), extra int, atribut_fiscal char(3))");
    exec("INSERT INTO eu VALUES ('RO 12345678', 7, 'RO')");
    Connection con(settings());
    Query eu(con, "dsEu", "SELECT *, REGEXP_REPLACE(cod_cci,'[^0-9]','','g') as cod_cci_num FROM eu");
    eu.setFields({FieldDef::text("cod_cci", 20), FieldDef::text("atribut_fiscal", 3),
                  FieldDef::longText("cod_cci_num").asReadOnly()});
    eu.open();

    ASSERT_EQ(eu.fieldCount(), 3);
    EXPECT_EQ(eu.field(2).name, "cod_cci_num");
    EXPECT_EQ(eu.fieldIndex("extra"), -1);
    EXPECT_EQ(eu.asString("cod_cci_num"), "12345678");
    EXPECT_EQ(eu.asString("atribut_fiscal"), "RO "); // bpchar keeps its padding
    EXPECT_EQ(eu.asString("COD_CCI"), "RO 12345678"); // field names ignore case
}

TEST_F(QueryFields, each_kind_accepts_the_column_types_that_deliver_it)
{
    Connection con(settings());
    struct Case {
        const char* expression;
        FieldKind kind;
        bool accepted;
    } cases[] = {
        {"'a'::text", FieldKind::LongText, true},
        {"'a'::varchar(4)", FieldKind::Text, true},
        {"'a'::char(4)", FieldKind::Text, true},
        {"'a'::name", FieldKind::LongText, true},
        {"gen_random_uuid()", FieldKind::LongText, true},
        {"true", FieldKind::Boolean, true},
        {"1::int2", FieldKind::Integer, true},
        {"1::int4", FieldKind::Integer, true},
        {"1::int8", FieldKind::Integer, false},
        {"1.5::float4", FieldKind::Float, true},
        {"1.5::float8", FieldKind::Float, true},
        {"1.5::numeric(10,2)", FieldKind::Float, true},
        {"1::int4", FieldKind::Float, false},
        {"current_date", FieldKind::Date, true},
        {"localtimestamp", FieldKind::Date, false},
        {"localtimestamp", FieldKind::DateTime, true},
        {"now()", FieldKind::DateTime, true},
        {"'\\x00'::bytea", FieldKind::Bytes, true},
        {"'x'::text", FieldKind::Bytes, false},
        {"true", FieldKind::LongText, false},
    };
    for (const Case& c : cases) {
        Query q(con, "dsKinds", std::string("SELECT ") + c.expression + " AS v");
        q.setFields({{"v", c.kind}});
        EXPECT_EQ(openFailure(q) == "opened", c.accepted) << c.expression << " as " << kindName(c.kind);
    }
}

TEST_F(QueryFields, a_query_without_declared_fields_takes_every_column_with_its_kind)
{
    Connection con(settings());
    Query q(con, "dsAny", "SELECT 1 AS i, 'x'::varchar AS t, 2.5::numeric AS f, 42::int8 AS big, "
                          "DATE '2024-02-29' AS d");
    q.open();
    ASSERT_EQ(q.fieldCount(), 5);
    EXPECT_EQ(q.field(0).kind, FieldKind::Integer);
    EXPECT_EQ(q.field(1).kind, FieldKind::LongText);
    EXPECT_EQ(q.field(2).kind, FieldKind::Float);
    EXPECT_EQ(q.field(3).kind, FieldKind::LongText); // no kind of its own: read as text
    EXPECT_EQ(q.asInt("big"), 42);
    EXPECT_EQ(q.asDate("d"), Date(std::chrono::year(2024), std::chrono::February, std::chrono::day(29)));
}

TEST_F(QueryFields, an_unknown_field_or_parameter_is_refused_by_name)
{
    Connection con(settings());
    Query q(con, "dsEu", "SELECT 1 AS a WHERE :p::text IS NULL");
    EXPECT_THROW(
        {
            try {
                q.param("pNope");
            } catch (const DatabaseError& e) {
                EXPECT_STREQ(e.what(), "dsEu: no parameter \"pNope\"");
                throw;
            }
        },
        DatabaseError);
    q.open();
    EXPECT_THAT([&] { q.asString("cod_cci"); }, throwsMessage<DatabaseError>("dsEu: no field \"cod_cci\""));
}

TEST_F(QueryFields, parameter_values_reach_the_server_as_values_never_as_sql)
{
    exec("CREATE TABLE t (v text)");
    Connection con(settings());
    const std::string hostile[] = {"x'); DROP TABLE t; --", "$1", "a\\'b", ":p", "'; SELECT 1; '"};
    for (const std::string& text : hostile) {
        Query echo(con, "dsEcho", "SELECT :p::text AS v, length(:P) AS n, :p = ANY(ARRAY[:p]) AS same");
        echo.param("p").setString(text);
        echo.open();
        EXPECT_EQ(echo.asString("v"), text);
        EXPECT_EQ(echo.asInt("n"), static_cast<int>(text.size()));
        EXPECT_TRUE(echo.asBool("same"));
    }
    Query stored(con, "dsT", "SELECT v FROM t WHERE v = :v");
    stored.param("v").setString(hostile[0]);
    stored.open();
    EXPECT_EQ(stored.recordCount(), 0);
    EXPECT_EQ(scalar("SELECT to_regclass('" + schema_ + ".t') IS NOT NULL"), "t");
}

TEST_F(QueryFields, a_parameter_beside_a_cast_is_bound_and_the_cast_applies)
{
    Connection con(settings());
    Query q(con, "dsCast", "SELECT :pDataDoc::date + 1 AS next_day, :pNr::int * 2 AS twice");
    q.param("pdatadoc").setString("2024-02-28");
    q.param("pNr").setString("21");
    q.open();
    EXPECT_EQ(q.asString("next_day"), "2024-02-29");
    EXPECT_EQ(q.asInt("twice"), 42);
}
