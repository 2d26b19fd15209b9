// Reading a query: values of every kind, moving over the rows, refresh, and change events.
#include "db_test.h"

#include "platform/db/database_error.h"
#include "platform/db/field_list.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"

#include <ctime>

using namespace tarvokin;
using namespace tarvokin::db;
using namespace std::chrono;
using namespace tarvokin::db::test;

namespace {

Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

} // namespace

class QueryReading : public DbTest {};

TEST_F(QueryReading, values_of_every_kind_survive_a_trip_through_a_table)
{
    exec("CREATE TABLE k (id int, t varchar(50), lt text, b boolean, i int, f float8, n numeric(12,4), "
         "d date, ts timestamp, by bytea)");
    Connection con(settings());
    struct Row {
        int id;
        std::string text;
        bool flag;
        int number;
        double real;
        double decimal;
        Date date;
        DateTime moment;
        Bytes raw;
    } rows[] = {
        {1, "ăîșțâ € \"quoted\" 'single'", true, std::numeric_limits<int>::max(), 0.1, 1234.5678,
         2024y / February / 29d, makeDateTime(2024y / February / 29d, 23, 59, 59) + microseconds(123456),
         bytes({0x00, 0xFF, 0x5C, 0x27, 0x00})},
        {2, "", false, std::numeric_limits<int>::min(), -1e300, -0.0001, 1999y / December / 31d,
         makeDateTime(1999y / December / 31d, 0, 0), bytes({0xFF})},
        {3, "line\r\nbreak", false, 0, 2.5e-300, 0, 1970y / January / 1d, makeDateTime(1970y / January / 1d, 12, 0),
         Bytes{}},
    };
    SqlStatement insert(con, "insert", "INSERT INTO k VALUES (:id, :t, :t, :b, :i, :f, :n, :d, :ts, :by)");
    for (const Row& r : rows) {
        insert.param("id").setInt(r.id);
        insert.param("t").setString(r.text);
        insert.param("b").setBool(r.flag);
        insert.param("i").setInt(r.number);
        insert.param("f").setDouble(r.real);
        insert.param("n").setDouble(r.decimal);
        insert.param("d").setDate(r.date);
        insert.param("ts").setDateTime(r.moment);
        insert.param("by").setBytes(r.raw);
        insert.execute();
    }
    insert.param("id").setInt(4);
    for (const char* name : {"t", "b", "i", "f", "n", "d", "ts", "by"})
        insert.param(name).setNull();
    insert.execute();

    Query q(con, "dsK", "SELECT * FROM k ORDER BY id");
    q.setFields({FieldDef::integer("id"), FieldDef::text("t", 50), FieldDef::longText("lt"),
                 FieldDef::boolean("b"), FieldDef::integer("i"), FieldDef::floating("f"),
                 FieldDef::floating("n"), FieldDef::date("d"), FieldDef::dateTime("ts"), FieldDef::bytes("by")});
    q.open();
    ASSERT_EQ(q.recordCount(), 4);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(q.asInt("id"), r.id);
        EXPECT_EQ(q.asString("t"), r.text);
        EXPECT_EQ(q.asString("lt"), r.text);
        EXPECT_EQ(q.asBool("b"), r.flag);
        EXPECT_EQ(q.asInt("i"), r.number);
        EXPECT_EQ(q.asDouble("f"), r.real);
        EXPECT_DOUBLE_EQ(q.asDouble("n"), r.decimal);
        EXPECT_EQ(q.asDate("d"), r.date);
        EXPECT_EQ(q.asDateTime("ts"), r.moment);
        EXPECT_EQ(q.asBytes("by"), r.raw);
        EXPECT_FALSE(q.isNull("by"));
        q.next();
    }
    for (const char* name : {"t", "b", "i", "f", "d", "ts", "by"})
        EXPECT_TRUE(q.isNull(name)) << name;
    EXPECT_EQ(q.asString("t"), "");
    EXPECT_EQ(q.asInt("i"), 0);
    EXPECT_TRUE(q.asBytes("by").empty());
    EXPECT_THROW(q.asDate("d"), DatabaseError);
    EXPECT_EQ(scalar("SELECT encode(by, 'hex') FROM k WHERE id = 1"), "00ff5c2700");
}

TEST_F(QueryReading, a_parameter_with_a_kind_and_no_value_is_a_typed_null)
{
    Connection con(settings());
    struct Case {
        FieldKind kind;
        const char* serverType;
    } cases[] = {
        {FieldKind::Date, "date"},
        {FieldKind::DateTime, "timestamp without time zone"},
        {FieldKind::Integer, "integer"},
        {FieldKind::Bytes, "bytea"},
        {FieldKind::Boolean, "boolean"},
        {FieldKind::Float, "double precision"},
        {FieldKind::Text, "text"},
    };
    for (const Case& c : cases) {
        Query q(con, "dsType", "SELECT pg_typeof(:p)::text AS type, :p IS NULL AS null");
        q.param("p").setKind(c.kind);
        q.open();
        EXPECT_EQ(q.asString("type"), c.serverType);
        EXPECT_TRUE(q.asBool("null"));
    }

    // Without a kind the server takes the type from where the null stands.
    Query untyped(con, "dsType", "SELECT count(*)::int AS n FROM (SELECT DATE '2024-01-01' AS d) x "
                                 "WHERE d = :p OR :p IS NULL");
    untyped.open();
    EXPECT_EQ(untyped.asInt("n"), 1);
}

TEST_F(QueryReading, zoned_timestamps_read_as_local_wall_clock_time)
{
    ConnectionSettings s = settings();
    s.options += " -c TimeZone=Asia/Kolkata"; // +05:30: the offset carries minutes
    Connection con(s);
    Query q(con, "dsZone", "SELECT TIMESTAMPTZ '2024-06-01 12:00:00.25+00' AS t");
    q.open();

    std::time_t utc = 1717243200; // 2024-06-01 12:00:00 UTC
    std::tm local{};
    localtime_r(&utc, &local);
    DateTime expected = makeDateTime(year(local.tm_year + 1900) / month(local.tm_mon + 1) / day(local.tm_mday),
                                     local.tm_hour, local.tm_min, local.tm_sec) +
                        milliseconds(250);
    EXPECT_EQ(q.asDateTime("t"), expected);
}

TEST_F(QueryReading, moving_over_the_rows_sets_bof_and_eof_at_the_ends)
{
    Connection con(settings());
    Query q(con, "dsRows", "SELECT g AS n FROM generate_series(1, 3) g ORDER BY g");
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_THROW(q.next(), DatabaseError);
    q.open();

    std::vector<int> walked;
    for (q.first(); !q.eof(); q.next())
        walked.push_back(q.asInt("n"));
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.currentRow(), 2);

    walked.clear();
    for (q.last(); !q.bof(); q.prior())
        walked.push_back(q.asInt("n"));
    EXPECT_EQ(walked, (std::vector<int>{3, 2, 1}));

    q.moveTo(1);
    EXPECT_EQ(q.asInt("n"), 2);
    EXPECT_FALSE(q.bof() || q.eof());
    EXPECT_EQ(q.valueAt(2, 0).toInt(), 3);
    EXPECT_EQ(q.currentRow(), 1);
    EXPECT_THROW(q.moveTo(3), DatabaseError);

    EXPECT_TRUE(q.locate({{"n", Value("3")}}));
    EXPECT_EQ(q.currentRow(), 2);
    EXPECT_FALSE(q.locate({{"n", Value(9)}}));
    EXPECT_EQ(q.currentRow(), 2);

    q.close();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(q.currentRow(), -1);
}

TEST_F(QueryReading, an_open_query_without_rows_reads_every_field_as_null)
{
    Connection con(settings());
    Query q(con, "dsNone", "SELECT 'x'::text AS t WHERE false");
    q.setFields({FieldDef::longText("t")});
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.bof() && q.eof());
    EXPECT_TRUE(q.isNull("t"));
    EXPECT_EQ(q.asString("t"), "");
}

TEST_F(QueryReading, refresh_keeps_the_current_record_by_key_and_uses_current_parameters)
{
    exec("CREATE TABLE doc (nr text PRIMARY KEY, v int)");
    exec("INSERT INTO doc VALUES ('B', 1), ('D', 2), ('F', 3)");
    Connection con(settings());
    Query q(con, "dsDoc", "SELECT * FROM doc WHERE v >= :pMin ORDER BY nr");
    q.setKeyFields({"nr"});
    q.param("pMin").setInt(0);
    q.open();
    ASSERT_TRUE(q.locate({{"nr", Value("D")}}));
    ASSERT_EQ(q.currentRow(), 1);

    exec("INSERT INTO doc VALUES ('A', 9), ('C', 9)");
    exec("UPDATE doc SET v = 20 WHERE nr = 'D'");
    q.refresh();
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.asString("nr"), "D");
    EXPECT_EQ(q.currentRow(), 3);
    EXPECT_EQ(q.asInt("v"), 20); // re-read, not kept

    q.param("pMin").setInt(9);
    q.refresh();
    EXPECT_EQ(q.recordCount(), 3); // A, C, D
    EXPECT_EQ(q.asString("nr"), "D");

    exec("DELETE FROM doc WHERE nr = 'D'");
    q.refresh(); // the record is gone: same position, clamped to the new count
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.currentRow(), 1);
    EXPECT_EQ(q.asString("nr"), "C");
}

TEST_F(QueryReading, refresh_without_key_fields_keeps_the_position)
{
    exec("CREATE TABLE doc (nr text)");
    exec("INSERT INTO doc VALUES ('B'), ('D'), ('F')");
    Connection con(settings());
    Query q(con, "dsDoc", "SELECT * FROM doc ORDER BY nr");
    q.open();
    q.moveTo(2);
    exec("INSERT INTO doc VALUES ('A')");
    q.refresh();
    EXPECT_EQ(q.currentRow(), 2);
    EXPECT_EQ(q.asString("nr"), "D");
    exec("DELETE FROM doc WHERE nr <> 'A'");
    q.refresh();
    EXPECT_EQ(q.currentRow(), 0);
}

TEST_F(QueryReading, a_failed_refresh_keeps_the_rows_it_had)
{
    exec("CREATE TABLE doc (nr text)");
    exec("INSERT INTO doc VALUES ('B'), ('D')");
    Connection con(settings());
    Query q(con, "dsDoc", "SELECT * FROM doc ORDER BY nr");
    q.open();
    q.next();
    exec("DROP TABLE doc");
    EXPECT_THAT([&] { q.refresh(); }, throwsSqlstate("42P01", "relation \"doc\" does not exist"));
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asString("nr"), "D");
}

TEST_F(QueryReading, followers_hear_what_changed_until_they_unsubscribe)
{
    Connection con(settings());
    Query q(con, "dsRows", "SELECT g AS n FROM generate_series(1, 2) g ORDER BY g");
    std::vector<std::pair<QueryEvent::Type, int>> heard;
    Subscription subscription = q.subscribe([&](const QueryEvent& e) { heard.emplace_back(e.type, e.row); });

    q.open();
    q.next();
    q.next(); // already on the last row: no move
    q.refresh();
    q.close();
    using T = QueryEvent::Type;
    EXPECT_EQ(heard, (std::vector<std::pair<T, int>>{
                         {T::Opened, -1}, {T::CurrentRowChanged, 1}, {T::Refreshed, -1}, {T::Closed, -1}}));

    heard.clear();
    subscription.reset();
    q.open();
    EXPECT_TRUE(heard.empty());
}

// Rows arrive one by one and are kept in blocks of rows: a long list reads back whole, and a row
// inserted or removed in the middle shifts the others across the blocks' bounds.
TEST_F(QueryReading, a_long_list_keeps_every_row_through_inserts_and_removals_across_its_blocks)
{
    exec("CREATE TABLE t (k integer PRIMARY KEY, t text)");
    exec("INSERT INTO t SELECT i, 'rand ' || i FROM generate_series(1, 2500) i");
    Connection con(settings());
    Query q(con, "dsT", "SELECT * FROM t ORDER BY k");
    q.setUpdateTable("t");
    q.setKeyFields({"k"});
    q.open();
    ASSERT_EQ(q.recordCount(), 2500);
    auto k = [&q](int row) { return q.valueAt(row, 0).toInt(); };
    for (int row : {0, 1023, 1024, 2047, 2048, 2499}) {
        EXPECT_EQ(k(row), row + 1);
        EXPECT_EQ(q.valueAt(row, 1).toString(), "rand " + std::to_string(row + 1));
    }

    q.moveTo(1000);
    q.insert();
    EXPECT_EQ(q.recordCount(), 2501);
    EXPECT_TRUE(q.valueAt(1000, 0).isNull());
    EXPECT_EQ(k(1001), 1001);
    EXPECT_EQ(k(1024), 1024);
    EXPECT_EQ(k(2500), 2500);
    q.cancel();
    EXPECT_EQ(q.recordCount(), 2500);
    for (int row : {999, 1000, 1023, 1024, 2048, 2499})
        EXPECT_EQ(k(row), row + 1);

    // The last row of the first block, then the only row of the last block.
    q.moveTo(1023);
    q.remove();
    q.moveTo(2047);
    q.remove();
    EXPECT_EQ(q.recordCount(), 2498);
    EXPECT_EQ(k(1022), 1023);
    EXPECT_EQ(k(1023), 1025);
    EXPECT_EQ(k(2046), 2048);
    EXPECT_EQ(k(2047), 2050);
    EXPECT_EQ(k(2497), 2500);
    EXPECT_EQ(scalar("SELECT count(*) FROM t"), "2498");
    q.last();
    q.append();
    q.setInt("k", 9999);
    q.post();
    EXPECT_EQ(k(2498), 9999);
    EXPECT_EQ(k(2497), 2500);
}

// A statement that fails after many rows have arrived, and one whose rows this layer refuses from
// the first: the query keeps nothing of them, and the session serves the next statement.
TEST_F(QueryReading, a_list_that_fails_part_way_keeps_nothing_and_the_session_goes_on)
{
    ConnectionSettings kept = settings();
    kept.disconnectedMode = false;
    Connection con(kept);
    Query q(con, "dsT", "SELECT i AS k, 100 / (2000 - i) AS r FROM generate_series(1, :n) i");
    q.param("n").setInt(10);
    q.open();
    ASSERT_EQ(q.recordCount(), 10);
    q.param("n").setInt(3000);
    EXPECT_THAT([&] { q.refresh(); }, throwsSqlstate("22012"));
    EXPECT_EQ(q.recordCount(), 10);
    EXPECT_EQ(q.valueAt(9, 0).toInt(), 10);

    Query missing(con, "dsMissing", "SELECT i AS k FROM generate_series(1, 5000) i", parseFieldList("k: integer; z: integer"));
    EXPECT_THROW(missing.open(), DatabaseError);
    EXPECT_FALSE(missing.isOpen());

    Query next(con, "dsNext", "SELECT count(*)::integer AS n FROM generate_series(1, 3)");
    next.open();
    EXPECT_EQ(next.asInt("n"), 3);
}
