// Upload, state polling and SPV download end to end against the sandbox's realistic services.
#include "realistic_workbench_fixture.h"

#include <QTest>

#include <thread>

using namespace workbench_test;
using tarvokin::sandbox::Role;

namespace {

class EndToEnd : public RealisticWorkbenchFixture {
protected:
    void sandboxOptions(tarvokin::sandbox::Options &options) override
    {
        options.processingDelay = std::chrono::milliseconds(3000);
        options.pageSize = 4;
        options.receivedInvoices = 6;
        options.callsPerMinute = 0;
    }

    std::string stareOf(const std::string &nrDoc)
    {
        tarvokin::db::Connection connection(pgSettings(companyDb));
        tarvokin::db::Query q(connection, "stare",
                              "select coalesce(stare, '<null>') as s from anaf_e_fact where nr_doc = :nr");
        q.param("nr").setString(nrDoc);
        q.open();
        const auto found = column(q, "s");
        return found.empty() ? "<none>" : found.front();
    }
};

TEST_F(EndToEnd, upload_poll_and_download_file_every_message_once)
{
    searchAll();
    // AF001002 goes to ANAF twice: the second upload of the same invoice ends "nok".
    upload("AF001002");
    inCompany("DELETE FROM anaf_e_fact WHERE nr_doc = 'AF001002'");
    searchAll();
    upload("AF001002");
    upload("AF001004");
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    ASSERT_NE(stareOf("AF001004"), "<none>");

    form->ButtonPreluareStari->click();
    EXPECT_EQ(stareOf("AF001002"), "in prelucrare");
    EXPECT_EQ(stareOf("AF001004"), "in prelucrare");
    QTest::qWait(3200);
    form->ButtonPreluareStari->click();
    EXPECT_EQ(stareOf("AF001002"), "nok");
    EXPECT_EQ(stareOf("AF001004"), "ok");
    EXPECT_TRUE(logLines().contains("nrFact=AF001004, stare actualizata"));

    // The window ends a second before the time service's reading: the newest messages are listed
    // once that second has passed.
    QTest::qWait(2100);
    form->ButtonPreluareMsjSpv->click();
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    const QStringList log = logLines();
    // 6 received invoices and 3 messages of the uploads, 4 a page.
    EXPECT_EQ(log.filter(" - pagina ").size(), 3) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Nr. mesaje preluate = 9")) << log.join('\n').toStdString();
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), "9");
    EXPECT_EQ(values("select count(distinct msg_id)::text as n from anaf_e_fact_msg_toate", "n"),
              std::vector<std::string>{"9"});
    // The supplier invoices, with their data read from the XML.
    EXPECT_EQ(values("select count(*)::text as n from anaf_e_fact_furn_msg f join anaf_e_fact_msg_toate t"
                     " using (msg_data_creare, msg_id) where t.partener_xml is not null and t.nr_doc_xml is not null",
                     "n"),
              std::vector<std::string>{"6"});
    // The company's own messages, against their documents.
    EXPECT_EQ(values("select nr_doc || ' ' || mesaj_tip as v from anaf_e_fact_msg order by nr_doc, mesaj_tip", "v"),
              (std::vector<std::string>{"AF001002 ERORI FACTURA", "AF001002 FACTURA TRIMISA", "AF001004 FACTURA TRIMISA"}));
    searchAll();
    focus("AF001004");
    EXPECT_EQ(shown(messages(), form->cxGrid3DBTableView1mesaj_tip), std::vector<std::string>{"FACTURA TRIMISA"});

    // Again: every message is stored already, so none is downloaded, and each page is asked once.
    const auto asked = [this](const char *operation) { return realistic->script().countRequests(operation); };
    const std::size_t lists = asked("/listaMesajePaginatieFactura"), downloads = asked("/descarcare");
    form->ButtonPreluareMsjSpv->click();
    EXPECT_EQ(asked("/listaMesajePaginatieFactura") - lists, 3u);
    EXPECT_EQ(asked("/descarcare") - downloads, 0u);
    EXPECT_TRUE(logLines().contains("Nu sunt mesaje noi de preluat.")) << logLines().join('\n').toStdString();

    // Lost from the database, the messages are asked for again. With ANAF's limits lowered (a
    // message handed over once a day and for 30 days, counted afresh from now) the older ones fail.
    tarvokin::sandbox::EfacturaLimits limits;
    limits.downloadsPerMessage = 1;
    limits.downloadAvailability = std::chrono::hours(24 * 30);
    realistic->state().setLimits(limits);
    const QString expired = "(GetMesajToate/+Api) Eroare =(GetMesajToateApi) Content = {\"eroare\":\"Fisierul nu mai "
                            "poate fi descarcat pentru ca a trecut perioada de 60 de zile in care este disponibil\"}";
    inCompany("DELETE FROM anaf_e_fact_msg_toate");
    form->ButtonPreluareMsjSpv->click();
    const int old = static_cast<int>(logLines().count(expired));
    EXPECT_GT(old, 0);
    EXPECT_TRUE(logLines().contains("Nr. mesaje preluate = " + QString::number(9 - old)));
    EXPECT_TRUE(logLines().contains("Nr. mesaje nepreluate din cauza erorilor = " + QString::number(old)));
    // Lost again, they are refused for the day: the run says that every one failed.
    inCompany("DELETE FROM anaf_e_fact_msg_toate");
    form->ButtonPreluareMsjSpv->click();
    EXPECT_EQ(logLines().count(expired), old);
    EXPECT_EQ(logLines().filter("descarcari la mesajul cu id_descarcare=").size(), 9 - old)
        << logLines().join('\n').toStdString();
    EXPECT_FALSE(logLines().contains("Nu sunt mesaje noi de preluat."));
    EXPECT_TRUE(logLines().contains("Nr. mesaje preluate = 0"));
    EXPECT_TRUE(logLines().contains("Nr. mesaje nepreluate din cauza erorilor = 9"));
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), "0");
    EXPECT_TRUE(errors.empty());
}

// At ANAF a message keeps its id and creation date: a sandbox restarted between two downloads
// lists the same messages, and none is stored or filed twice.
TEST_F(EndToEnd, a_restarted_sandbox_lists_the_same_messages_and_none_is_stored_twice)
{
    form->ButtonPreluareMsjSpv->click();
    ASSERT_TRUE(logLines().contains("Nr. mesaje preluate = 6")) << logLines().join('\n').toStdString();
    restartSandbox();
    form->ButtonPreluareMsjSpv->click();
    EXPECT_TRUE(logLines().contains("Nu sunt mesaje noi de preluat.")) << logLines().join('\n').toStdString();
    EXPECT_EQ(count("anaf_e_fact_furn_msg"), "6");
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), "6");
    EXPECT_TRUE(errors.empty());
}

} // namespace
