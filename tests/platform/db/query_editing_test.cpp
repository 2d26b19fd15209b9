// Editing through a query: append, edit, post, cancel and delete written back by key.
#include "db_test.h"

#include "platform/db/database_error.h"
#include "platform/db/query.h"

#include <functional>
#include <stdexcept>
#include <vector>

using namespace tarvokin;
using namespace tarvokin::db;
using namespace std::chrono;
using namespace tarvokin::db::test;

// The upload record: a document key, texts the system writes, and columns with defaults and a
// check the database enforces.
class QueryEditing : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("CREATE TABLE anaf_e_fact (data_doc date NOT NULL, tip_doc varchar(7) NOT NULL, "
             "nr_doc varchar(15) NOT NULL, index_incarcare text, stare text CHECK (stare <> 'bad'), "
             "data_stare timestamp DEFAULT TIMESTAMP '2000-01-01 10:00', nr serial, "
             "PRIMARY KEY (data_doc, tip_doc, nr_doc))");
        exec("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare) VALUES "
             "('2024-03-01', 'FactFI', 'DA1', '100', 'nok'), ('2024-03-02', 'FactFI', 'DA2', NULL, NULL)");
        con_ = std::make_unique<Connection>(settings());
        q_ = std::make_unique<Query>(*con_, "dsAnaf_eFact",
                                     "SELECT *, upper(stare) AS stare_mare FROM anaf_e_fact ORDER BY data_doc, nr_doc");
        q_->setFields({FieldDef::date("data_doc").asRequired(), FieldDef::text("tip_doc", 7).asRequired(),
                       FieldDef::text("nr_doc", 15).asRequired(), FieldDef::longText("index_incarcare"),
                       FieldDef::longText("stare"), FieldDef::dateTime("data_stare"),
                       FieldDef::integer("nr").asReadOnly(), FieldDef::longText("stare_mare").asReadOnly()});
        q_->setUpdateTable("anaf_e_fact");
        q_->setKeyFields({"data_doc", "tip_doc", "nr_doc"});
        q_->open();
    }

    std::string row(const std::string& nr)
    {
        return scalar("SELECT concat_ws('|', data_doc, tip_doc, nr_doc, index_incarcare, stare, data_stare) "
                      "FROM anaf_e_fact WHERE nr_doc = '" + nr + "'");
    }

    std::unique_ptr<Connection> con_;
    std::unique_ptr<Query> q_;
};

TEST_F(QueryEditing, append_and_post_inserts_the_assigned_fields_and_takes_defaults_back)
{
    Query& q = *q_;
    q.append();
    EXPECT_EQ(q.state(), Query::State::Insert);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.currentRow(), 2);
    EXPECT_TRUE(q.isNull("data_doc"));
    q.setString("data_doc", "2024-03-05"); // held as a date
    q.setString("tip_doc", "FactFI");
    q.setString("nr_doc", "DA5");
    q.setString("index_incarcare", "");
    q.post();

    EXPECT_EQ(q.state(), Query::State::Browse);
    EXPECT_EQ(row("DA5"), "2024-03-05|FactFI|DA5||2000-01-01 10:00:00");
    EXPECT_EQ(q.asDateTime("data_stare"), makeDateTime(2000y / January / 1d, 10, 0)); // the default, read back
    EXPECT_EQ(q.asInt("nr"), 3);                                                     // the serial, read back
    EXPECT_FALSE(q.isNull("index_incarcare"));                                       // "" stays "", not null
    EXPECT_EQ(q.asDate("data_doc"), 2024y / March / 5d);
}

TEST_F(QueryEditing, edit_and_post_updates_only_the_changed_fields_of_the_original_key)
{
    Query& q = *q_;
    exec("UPDATE anaf_e_fact SET stare = 'ok' WHERE nr_doc = 'DA1'"); // another writer, unseen by q
    q.edit();
    q.setString("index_incarcare", "200");
    q.setString("nr_doc", "DA1b"); // the key itself may change: the row is found by its old key
    q.post();
    EXPECT_EQ(row("DA1b"), "2024-03-01|FactFI|DA1b|200|ok|2000-01-01 10:00:00");
    EXPECT_EQ(row("DA1"), "");
    EXPECT_EQ(q.asString("stare"), "ok"); // taken back from the database
    EXPECT_EQ(q.asString("stare_mare"), "NOK"); // computed, not in the table: keeps what was read
}

TEST_F(QueryEditing, cancel_restores_an_edited_row_and_drops_an_appended_one)
{
    Query& q = *q_;
    q.moveTo(1);
    q.edit();
    q.setString("stare", "ok");
    q.setNull("index_incarcare");
    q.cancel();
    EXPECT_EQ(q.state(), Query::State::Browse);
    EXPECT_TRUE(q.isNull("stare"));

    q.first();
    q.append();
    q.setString("nr_doc", "DA9");
    q.cancel();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.currentRow(), 0); // back where it was before the append
    EXPECT_EQ(scalar("SELECT count(*) FROM anaf_e_fact"), "2");
}

TEST_F(QueryEditing, a_refused_post_leaves_the_row_pending_with_its_values_and_writes_nothing)
{
    Query& q = *q_;
    // Insert with a key that exists: the database refuses.
    q.append();
    q.setDate("data_doc", 2024y / March / 1d);
    q.setString("tip_doc", "FactFI");
    q.setString("nr_doc", "DA1");
    q.setString("stare", "typed");
    EXPECT_THAT([&] { q.post(); }, throwsSqlstate("23505", HasSubstr("duplicate key value violates unique constraint")));
    EXPECT_EQ(q.state(), Query::State::Insert);
    EXPECT_EQ(q.asString("stare"), "typed");
    q.setString("nr_doc", "DA3");
    q.post();
    EXPECT_EQ(row("DA3"), "2024-03-01|FactFI|DA3|typed|2000-01-01 10:00:00");

    // An update the check constraint refuses: nothing of it reaches the table.
    q.first();
    q.edit();
    q.setString("index_incarcare", "999");
    q.setString("stare", "bad");
    EXPECT_THAT([&] { q.post(); }, throwsSqlstate("23514"));
    EXPECT_EQ(q.state(), Query::State::Edit);
    EXPECT_EQ(q.asString("index_incarcare"), "999");
    EXPECT_EQ(row("DA1"), "2024-03-01|FactFI|DA1|100|nok|2000-01-01 10:00:00");
    q.cancel();
    EXPECT_EQ(q.asString("index_incarcare"), "100");
}

TEST_F(QueryEditing, a_required_field_left_null_fails_before_anything_is_sent)
{
    Query& q = *q_;
    q.append();
    q.setString("tip_doc", "FactFI");
    q.setString("nr_doc", "DA7");
    EXPECT_THAT([&] { q.post(); }, throwsSqlstate("", "dsAnaf_eFact: field \"data_doc\" must have a value"));
    EXPECT_EQ(q.state(), Query::State::Insert);
    EXPECT_EQ(scalar("SELECT count(*) FROM anaf_e_fact"), "2");
}

TEST_F(QueryEditing, assignments_are_refused_outside_editing_and_to_read_only_fields)
{
    Query& q = *q_;
    struct Case {
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {[&] { q.setString("stare", "x"); }, "dsAnaf_eFact: not in edit or insert mode"},
        {[&] { q.edit(); q.setInt("nr", 5); }, "dsAnaf_eFact: field \"nr\" is read-only"},
        {[&] { q.edit(); q.setString("data_doc", "maine"); },
         "dsAnaf_eFact: field \"data_doc\": cannot read text \"maine\" as date"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(c.act, throwsMessage<DatabaseError>(c.message));
        q.cancel();
    }
}

TEST_F(QueryEditing, moving_posts_a_pending_edit)
{
    Query& q = *q_;
    q.edit();
    q.setString("stare", "ok");
    q.next();
    EXPECT_EQ(q.state(), Query::State::Browse);
    EXPECT_EQ(row("DA1"), "2024-03-01|FactFI|DA1|100|ok|2000-01-01 10:00:00");
}

// An editor still holding text that names no value refuses the post, also the one a move makes.
TEST_F(QueryEditing, a_follower_that_refuses_the_posting_keeps_the_row_pending_and_unwritten)
{
    Query& q = *q_;
    Subscription refusing = q.subscribe([](const QueryEvent& e) {
        if (e.type == QueryEvent::Type::Posting)
            throw std::runtime_error("\"31.02\" nu este o data");
    });
    q.edit();
    q.setString("stare", "ok");
    for (const auto& post : std::vector<std::function<void()>>{[&] { q.post(); }, [&] { q.next(); }}) {
        EXPECT_THAT(post, throwsMessage<std::runtime_error>("\"31.02\" nu este o data"));
        EXPECT_EQ(q.state(), Query::State::Edit);
        EXPECT_EQ(q.currentRow(), 0);
        EXPECT_EQ(q.asString("stare"), "ok");
    }
    EXPECT_EQ(row("DA1"), "2024-03-01|FactFI|DA1|100|nok|2000-01-01 10:00:00");
    refusing.reset();
    q.post();
    EXPECT_EQ(row("DA1"), "2024-03-01|FactFI|DA1|100|ok|2000-01-01 10:00:00");
}

TEST_F(QueryEditing, remove_deletes_the_current_row_by_its_key)
{
    Query& q = *q_;
    q.remove();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asString("nr_doc"), "DA2");
    EXPECT_EQ(scalar("SELECT string_agg(nr_doc, ',') FROM anaf_e_fact"), "DA2");
}

TEST_F(QueryEditing, writing_a_row_that_is_gone_or_not_unique_by_its_key_changes_nothing)
{
    Query& q = *q_;
    exec("DELETE FROM anaf_e_fact WHERE nr_doc = 'DA1'");
    q.edit();
    q.setString("stare", "ok");
    EXPECT_THAT([&] { q.post(); },
                throwsMessage<DatabaseError>("dsAnaf_eFact: the row to update is no longer in anaf_e_fact"));
    q.cancel();

    // A key that does not identify one row: the update would touch both, so it is rolled back.
    exec("ALTER TABLE anaf_e_fact DROP CONSTRAINT anaf_e_fact_pkey");
    exec("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc) VALUES ('2024-03-02', 'FactFI', 'DA2')");
    q.setKeyFields({"data_doc", "tip_doc", "nr_doc"});
    q.refresh();
    q.first();
    q.edit();
    q.setString("stare", "ok");
    const std::string twoRows = "dsAnaf_eFact: the key of anaf_e_fact matches 2 rows; nothing was written";
    EXPECT_THAT([&] { q.post(); }, throwsMessage<DatabaseError>(twoRows));
    EXPECT_EQ(scalar("SELECT count(*) FROM anaf_e_fact WHERE stare IS NOT NULL"), "0");
    q.cancel();
    q.last();
    EXPECT_THAT([&] { q.remove(); }, throwsMessage<DatabaseError>(twoRows));
    EXPECT_EQ(scalar("SELECT count(*) FROM anaf_e_fact"), "2");
}

// Inside a transaction of the caller's the write is undone alone: the caller's transaction goes on
// and decides what stays.
TEST_F(QueryEditing, a_refused_write_inside_the_callers_transaction_leaves_that_transaction_usable)
{
    ConnectionSettings kept = settings();
    kept.disconnectedMode = false;
    Connection con(kept);
    Query q(con, "dsAnaf_eFact", "SELECT * FROM anaf_e_fact ORDER BY nr_doc");
    q.setUpdateTable("anaf_e_fact");
    q.setKeyFields({"data_doc", "tip_doc", "nr_doc"});
    q.open();
    con.acquire()->execute("BEGIN");
    q.edit();
    q.setString("stare", "bad");
    EXPECT_THROW(q.post(), DatabaseError);
    q.setString("stare", "ok");
    q.post();
    exec("DELETE FROM anaf_e_fact WHERE nr_doc = 'DA2'"); // waits for nothing: DA2 is not locked
    q.last();
    q.edit();
    q.setString("stare", "ok");
    EXPECT_THROW(q.post(), DatabaseError); // gone
    q.cancel();
    con.acquire()->execute("COMMIT");
    EXPECT_EQ(scalar("SELECT string_agg(nr_doc || '=' || coalesce(stare, '-'), ',') FROM anaf_e_fact"), "DA1=ok");
}

TEST_F(QueryEditing, followers_hear_rows_come_and_go_in_the_order_a_table_view_needs)
{
    Query& q = *q_;
    using T = QueryEvent::Type;
    std::vector<std::pair<T, int>> heard;
    Subscription subscription = q.subscribe([&](const QueryEvent& e) { heard.emplace_back(e.type, e.row); });

    q.append();
    q.setString("nr_doc", "DA8");
    q.cancel();
    EXPECT_EQ(heard, (std::vector<std::pair<T, int>>{{T::RowInserted, 2}, {T::CurrentRowChanged, 2},
                                                      {T::StateChanged, -1}, {T::RowChanged, 2},
                                                      {T::RowRemoved, 2}, {T::CurrentRowChanged, 0},
                                                      {T::StateChanged, -1}}));
    heard.clear();
    q.edit();
    q.setString("stare", "ok");
    q.post();
    q.remove();
    EXPECT_EQ(heard, (std::vector<std::pair<T, int>>{{T::StateChanged, -1}, {T::RowChanged, 0}, {T::Posting, 0},
                                                      {T::RowChanged, 0}, {T::StateChanged, -1},
                                                      {T::RowRemoved, 0}, {T::CurrentRowChanged, 0}}));
}
