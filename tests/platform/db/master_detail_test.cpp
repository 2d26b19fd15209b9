// A detail query following its master: the document list and its messages or reference row.
#include "db_test.h"

#include "platform/db/database_error.h"
#include "platform/db/query.h"

using namespace tarvokin;
using namespace tarvokin::db;
using namespace std::chrono;
using tarvokin::db::test::DbTest;

class MasterDetail : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        exec("CREATE TABLE doc (data_doc date, tip_doc text, nr_doc text, partener text, "
             "PRIMARY KEY (data_doc, tip_doc, nr_doc))");
        exec("CREATE TABLE msg (data_doc date, tip_doc text, nr_doc text, id_mesaj text, "
             "PRIMARY KEY (data_doc, tip_doc, nr_doc, id_mesaj))");
        exec("INSERT INTO doc VALUES ('2024-03-02', 'FactFI', 'DA2', 'P2'), ('2024-03-01', 'FactFI', 'DA1', 'P1'), "
             "('2024-03-01', 'FactFI', 'DA0', 'P0')");
        exec("INSERT INTO msg VALUES ('2024-03-02', 'FactFI', 'DA2', 'm21'), ('2024-03-02', 'FactFI', 'DA2', 'm22'), "
             "('2024-03-01', 'FactFI', 'DA1', 'm11')");
        con_ = std::make_unique<Connection>(settings());
        doc_ = std::make_unique<Query>(*con_, "dsDoc",
                                       "SELECT * FROM doc WHERE data_doc BETWEEN :pDataIncep AND :pDataSfarsit "
                                       "ORDER BY data_doc DESC, tip_doc, nr_doc DESC");
        doc_->setKeyFields({"data_doc", "tip_doc", "nr_doc"});
        doc_->param("pDataIncep").setDate(2024y / March / 1d);
        doc_->param("pDataSfarsit").setDate(2024y / March / 31d);
        msg_ = std::make_unique<Query>(*con_, "dsAnafEFactMsg",
                                       "SELECT * FROM msg WHERE data_doc = :data_doc AND tip_doc = :tip_doc "
                                       "AND nr_doc = :nr_doc ORDER BY id_mesaj");
        msg_->setFields({FieldDef::date("data_doc").asRequired(), FieldDef::text("tip_doc", 7).asRequired(),
                         FieldDef::text("nr_doc", 15).asRequired(), FieldDef::longText("id_mesaj").asRequired()});
        msg_->setUpdateTable("msg");
        msg_->setKeyFields({"data_doc", "tip_doc", "nr_doc", "id_mesaj"});
        msg_->setMaster(*doc_, {"data_doc", "tip_doc", "nr_doc"});
    }

    std::string messages()
    {
        std::string out;
        for (int r = 0; r < msg_->recordCount(); ++r)
            out += (out.empty() ? "" : ",") + msg_->valueAt(r, msg_->fieldIndex("id_mesaj")).toString();
        return out;
    }

    std::unique_ptr<Connection> con_;
    std::unique_ptr<Query> doc_;
    std::unique_ptr<Query> msg_;
};

TEST_F(MasterDetail, the_detail_holds_the_rows_of_the_masters_current_record)
{
    msg_->open(); // master still closed: no current record, no rows
    EXPECT_TRUE(msg_->isOpen());
    EXPECT_EQ(messages(), "");

    doc_->open();
    EXPECT_EQ(messages(), "m21,m22");
    doc_->next();
    EXPECT_EQ(messages(), "m11");
    doc_->next();
    EXPECT_EQ(messages(), "");
    doc_->first();
    EXPECT_EQ(messages(), "m21,m22");

    doc_->close();
    EXPECT_EQ(msg_->recordCount(), 0);
}

TEST_F(MasterDetail, the_detail_runs_again_when_the_master_is_refreshed)
{
    doc_->open();
    msg_->open();
    doc_->moveTo(1);
    exec("INSERT INTO msg VALUES ('2024-03-01', 'FactFI', 'DA1', 'm12')");
    doc_->refresh();
    EXPECT_EQ(doc_->asString("nr_doc"), "DA1");
    EXPECT_EQ(messages(), "m11,m12");

    // A new search range: the master's new first record leads.
    doc_->param("pDataSfarsit").setDate(2024y / March / 1d);
    doc_->refresh();
    EXPECT_EQ(doc_->asString("nr_doc"), "DA1");
    doc_->first();
    EXPECT_EQ(messages(), "m11,m12");
}

TEST_F(MasterDetail, a_new_detail_row_takes_the_masters_key)
{
    doc_->open();
    msg_->open();
    doc_->moveTo(2); // DA0, no messages yet
    msg_->append();
    EXPECT_EQ(msg_->asDate("data_doc"), 2024y / March / 1d);
    EXPECT_EQ(msg_->asString("tip_doc"), "FactFI");
    EXPECT_EQ(msg_->asString("nr_doc"), "DA0");
    msg_->setString("id_mesaj", "m01");
    msg_->post();
    EXPECT_EQ(scalar("SELECT concat_ws('|', data_doc, tip_doc, nr_doc) FROM msg WHERE id_mesaj = 'm01'"),
              "2024-03-01|FactFI|DA0");

    doc_->first();
    doc_->moveTo(2);
    EXPECT_EQ(messages(), "m01");
}

TEST_F(MasterDetail, a_new_detail_row_without_a_master_record_cannot_be_posted)
{
    msg_->open();
    msg_->append();
    msg_->setString("id_mesaj", "m99");
    EXPECT_THROW(msg_->post(), DatabaseError); // the key stayed empty and is required
    EXPECT_EQ(msg_->state(), Query::State::Insert);
}

TEST_F(MasterDetail, a_master_move_discards_the_details_pending_edit)
{
    doc_->open();
    msg_->open();
    msg_->edit();
    msg_->setString("id_mesaj", "changed");
    doc_->next();
    EXPECT_EQ(msg_->state(), Query::State::Browse);
    EXPECT_EQ(messages(), "m11");
    EXPECT_EQ(scalar("SELECT count(*) FROM msg WHERE id_mesaj = 'changed'"), "0");
}

TEST_F(MasterDetail, posting_a_new_key_on_the_master_reruns_the_detail)
{
    doc_->setUpdateTable("doc");
    doc_->open();
    msg_->open();
    exec("INSERT INTO msg VALUES ('2024-03-02', 'FactFI', 'DA9', 'm91')");
    doc_->edit();
    doc_->setString("partener", "P2b"); // not part of the link: no re-run while typing
    EXPECT_EQ(messages(), "m21,m22");
    doc_->setString("nr_doc", "DA9");
    EXPECT_EQ(messages(), "m21,m22");
    doc_->post();
    EXPECT_EQ(messages(), "m91");
}

TEST_F(MasterDetail, a_destroyed_master_leaves_the_detail_unlinked)
{
    doc_->open();
    msg_->open();
    doc_.reset();
    EXPECT_EQ(msg_->master(), nullptr);
    msg_->refresh(); // with the parameter values the master last gave
    EXPECT_EQ(messages(), "m21,m22");
}

// A detail told to post its pending edit when the master changes, with a column to edit that is
// not part of the key.
class MasterDetailPosting : public MasterDetail {
protected:
    void SetUp() override
    {
        MasterDetail::SetUp();
        if (HasFatalFailure())
            return;
        exec("ALTER TABLE msg ADD COLUMN mesaj text");
        msg_->addField(FieldDef::longText("mesaj"));
        msg_->setPendingOnMasterChange(Query::PendingOnMasterChange::Post);
        doc_->open();
        msg_->open();
    }
};

TEST_F(MasterDetailPosting, a_master_move_posts_the_pending_edit_then_follows)
{
    msg_->edit();
    msg_->setString("mesaj", "kept");
    doc_->next();
    EXPECT_EQ(msg_->state(), Query::State::Browse);
    EXPECT_FALSE(msg_->isBehindMaster());
    EXPECT_EQ(messages(), "m11");
    EXPECT_EQ(scalar("SELECT mesaj FROM msg WHERE id_mesaj = 'm21'"), "kept");
}

TEST_F(MasterDetailPosting, a_refused_post_keeps_the_pending_row_until_it_is_settled)
{
    // m21 exists already for DA2: the new row's key is refused.
    struct Case {
        const char *settle;
        std::string stored; // rows of DA2 named m21 after settling
    } cases[] = {{"cancel", "1"}, {"post another key", "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settle);
        doc_->first();
        msg_->append();
        msg_->setString("id_mesaj", "m21");
        EXPECT_THROW(doc_->next(), DatabaseError);
        EXPECT_EQ(doc_->asString("nr_doc"), "DA1"); // the master moved
        EXPECT_EQ(msg_->state(), Query::State::Insert);
        EXPECT_TRUE(msg_->isBehindMaster());
        EXPECT_EQ(msg_->asString("nr_doc"), "DA2"); // the row still belongs to its document
        EXPECT_EQ(messages(), "m21,m22,m21");

        if (std::string(c.settle) == "cancel") {
            msg_->cancel();
        } else {
            msg_->setString("id_mesaj", "m23");
            msg_->post();
            EXPECT_EQ(scalar("SELECT nr_doc FROM msg WHERE id_mesaj = 'm23'"), "DA2");
        }
        EXPECT_FALSE(msg_->isBehindMaster());
        EXPECT_EQ(messages(), "m11"); // caught up with the master
        EXPECT_EQ(scalar("SELECT count(*) FROM msg WHERE nr_doc = 'DA2' AND id_mesaj = 'm21'"), c.stored);
    }
}
