// Routines called through StoredProc, statements through SqlStatement, and the server's errors.
#include "db_test.h"

#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/db/stored_proc.h"

using namespace tarvokin;
using namespace tarvokin::db;
using namespace std::chrono;
using namespace tarvokin::db::test;

class Statements : public DbTest {};

TEST_F(Statements, a_stored_procedure_output_is_its_first_value_as_text_and_null_reads_empty)
{
    exec("CREATE FUNCTION o_gen_xml_efactura(pdatadoc date, ptipdoc varchar, pnrdoc varchar) RETURNS text "
         "LANGUAGE sql AS $$ SELECT CASE WHEN pnrdoc = 'none' THEN NULL "
         "ELSE '<Invoice date=\"' || pdatadoc || '\" id=\"' || ptipdoc || ':' || pnrdoc || '\"/>' END $$");
    Connection con(settings());
    StoredProc proc(con, "o_gen_xml_efactura", "SELECT o_gen_xml_efactura(:pdatadoc, :ptipdoc, :pnrdoc)");
    proc.param("pdatadoc").setDate(2024y / March / 1d);
    proc.param("ptipdoc").setString("FactFI");
    proc.param("pnrdoc").setString("DA'1");
    proc.execute();
    EXPECT_EQ(proc.output(), "<Invoice date=\"2024-03-01\" id=\"FactFI:DA'1\"/>");

    proc.param("pnrdoc").setString("none");
    proc.execute();
    EXPECT_EQ(proc.output(), "");
    EXPECT_TRUE(proc.isOutputNull());
}

TEST_F(Statements, a_routine_takes_bytes_inputs_and_a_void_result_reads_empty)
{
    exec("CREATE TABLE stored (id text, zip bytea)");
    exec("CREATE FUNCTION o_anaf_e_fact_msg_ins(pidmesaj text, pmesajzip bytea) RETURNS void "
         "LANGUAGE sql AS $$ INSERT INTO stored VALUES (pidmesaj, pmesajzip) $$");
    Connection con(settings());
    StoredProc proc(con, "o_anaf_e_fact_msg_ins", "SELECT * FROM o_anaf_e_fact_msg_ins(:pidmesaj, :pmesajzip)");
    proc.param("pidmesaj").setString("m1");
    proc.param("pmesajzip").setBytes({std::byte{0x50}, std::byte{0x4B}, std::byte{0x00}, std::byte{0xFF}});
    proc.execute();
    EXPECT_EQ(proc.output(), "");
    EXPECT_EQ(scalar("SELECT encode(zip, 'hex') FROM stored WHERE id = 'm1'"), "504b00ff");
}

TEST_F(Statements, an_sql_statement_reports_the_rows_it_touched)
{
    exec("CREATE TABLE doc (nr text, stare text)");
    exec("INSERT INTO doc VALUES ('DA1', NULL), ('DA2', NULL), ('X', NULL)");
    Connection con(settings());
    SqlStatement update(con, "PgSQL_UpdStare", "UPDATE doc SET stare = :pStare WHERE substring(nr from 1 for 2) = :pPrefix");
    update.param("pStare").setString("ok");
    update.param("pPrefix").setString("DA");
    update.execute();
    EXPECT_EQ(update.rowsAffected(), 2);
    update.param("pPrefix").setString("ZZ");
    update.execute();
    EXPECT_EQ(update.rowsAffected(), 0);
}

TEST_F(Statements, server_errors_keep_the_servers_message_and_sqlstate)
{
    exec("CREATE FUNCTION fails(p text) RETURNS text LANGUAGE plpgsql AS $$ BEGIN "
         "RAISE EXCEPTION 'Eroare la %', p USING ERRCODE = 'P0001', DETAIL = 'detaliu'; END $$");
    Connection con(settings());
    struct Case {
        const char* sql;
        const char* message;
        const char* sqlstate;
    } cases[] = {
        {"SELECT fails('DA1')", "Eroare la DA1", "P0001"},
        {"SELECT * FROM missing_table", "relation \"missing_table\" does not exist", "42P01"},
        {"SELEC 1", "syntax error at or near \"SELEC\"", "42601"},
        {"SELECT 1/0", "division by zero", "22012"},
    };
    for (const Case& c : cases) {
        StoredProc proc(con, "proc", c.sql);
        EXPECT_THAT([&] { proc.execute(); }, throwsSqlstate(c.sqlstate, c.message)) << c.sql;
    }
    StoredProc detailed(con, "proc", "SELECT fails('x')");
    EXPECT_THAT([&] { detailed.execute(); },
                Throws<DatabaseError>(::testing::ResultOf([](const DatabaseError& e) { return e.detail(); }, "detaliu")));
}

TEST_F(Statements, a_statement_that_fails_inside_a_kept_session_leaves_it_usable)
{
    ConnectionSettings s = settings();
    s.disconnectedMode = false;
    Connection con(s);
    SqlStatement bad(con, "bad", "INSERT INTO nowhere VALUES (1)");
    EXPECT_THROW(bad.execute(), DatabaseError);
    Query q(con, "dsOne", "SELECT 1 AS one");
    q.open();
    EXPECT_EQ(q.asInt("one"), 1);
}

// Statements are kept prepared on their session; a kept statement whose table changed its columns,
// or that the server was told to drop, runs again as written.
TEST_F(Statements, a_statement_run_again_sees_its_table_as_it_is_now)
{
    exec("CREATE TABLE doc (nr text)");
    exec("INSERT INTO doc VALUES ('DA1')");
    ConnectionSettings s = settings();
    s.disconnectedMode = false;
    Connection con(s);
    Query q(con, "dsDoc", "SELECT * FROM doc");
    q.open();
    EXPECT_EQ(q.fieldCount(), 1);
    q.close();

    exec("ALTER TABLE doc ADD COLUMN stare text DEFAULT 'ok'");
    q.open();
    ASSERT_EQ(q.fieldCount(), 2);
    EXPECT_EQ(q.asString("stare"), "ok");
    q.close();

    SqlStatement dropAll(con, "dropAll", "DEALLOCATE ALL");
    dropAll.execute();
    q.open();
    EXPECT_EQ(q.asString("nr"), "DA1");
}

TEST_F(Statements, a_session_keeps_a_bounded_number_of_statements_and_runs_every_one)
{
    Session session(settings());
    for (size_t i = 0; i < Session::maxPrepared + 6; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(std::string(session.execute("SELECT " + n + " AS n").text(0, 0)), n);
    }
    EXPECT_EQ(session.preparedCount(), Session::maxPrepared);
    EXPECT_EQ(std::string(session.execute("SELECT count(*) FROM pg_prepared_statements").text(0, 0)),
              std::to_string(Session::maxPrepared));
    EXPECT_EQ(std::string(session.execute("SELECT 0 AS n").text(0, 0)), "0");
}
