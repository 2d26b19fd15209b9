// The SPV download at a real company's scale, against the sandbox's realistic services: 1,200
// received invoices over three pages of 500, ANAF's limit of 100 calls a minute (a minute of two
// seconds here) and downloads slow enough that the run lasts well past the window's margin.
#include "realistic_workbench_fixture.h"

#include <QTest>

using namespace workbench_test;

namespace {

class SpvScale : public RealisticWorkbenchFixture {
protected:
    void sandboxOptions(tarvokin::sandbox::Options &options) override
    {
        options.processingDelay = std::chrono::milliseconds(200);
        options.pageSize = 500;
        options.receivedInvoices = 1200;
        options.callsPerMinute = 100;
        options.minute = std::chrono::seconds(2);
        options.downloadLatency = std::chrono::milliseconds(5);
    }

    long long startAsked(std::size_t page) const
    {
        return queryNumber(queriesTo("/listaMesajePaginatieFactura").at(page), "startTime");
    }
};

TEST_F(SpvScale, one_click_files_every_message_of_three_pages_and_a_second_asks_only_for_the_pages)
{
    // One invoice of the company's own, so that a sent invoice is among the messages.
    searchAll();
    upload("AF001004");
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    // Listed once processed, and once the second that the window leaves out has passed.
    QTest::qWait(2500);

    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    QStringList log = logLines();
    EXPECT_TRUE(log.last().endsWith(" - Gata"));
    EXPECT_EQ(log.filter(" - pagina ").size(), 3);
    EXPECT_TRUE(log.contains("Nr. mesaje preluate = 1201")) << log.mid(log.size() - 5).join('\n').toStdString();
    EXPECT_TRUE(log.filter("Eroare").isEmpty()) << log.filter("Eroare").join('\n').toStdString();
    EXPECT_FALSE(log.filter("limita de apeluri pe minut. Se asteapta").isEmpty());
    // The run outlasted the 8 seconds between the window's start and ANAF's 60 days.
    EXPECT_GT(startAsked(2) - startAsked(0), 8000);
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), "1201");
    EXPECT_EQ(count("anaf_e_fact_furn_msg"), "1200");
    EXPECT_EQ(values("select nr_doc || ' ' || mesaj_tip as v from anaf_e_fact_msg", "v"),
              std::vector<std::string>{"AF001004 FACTURA TRIMISA"});

    const std::size_t lists = box->script().countRequests("/listaMesajePaginatieFactura");
    const std::size_t downloads = box->script().countRequests("/descarcare");
    form->ButtonPreluareMsjSpv->click();
    log = logLines();
    // Three pages, each asked once more for every time the run says it asked again (a wait for
    // ANAF's limit, or the time read again), and no download.
    const auto askedAgain = log.filter("(GetListaMesajeCuPag/+Api) ANAF a refuzat cererea").size() +
                            log.filter("Se citeste din nou ora").size();
    EXPECT_EQ(box->script().countRequests("/listaMesajePaginatieFactura") - lists, 3u + askedAgain)
        << log.join('\n').toStdString();
    EXPECT_EQ(box->script().countRequests("/descarcare") - downloads, 0u);
    EXPECT_EQ(log.mid(log.size() - 2, 1), QStringList{"Nu sunt mesaje noi de preluat."});
    EXPECT_TRUE(errors.empty());
}

} // namespace
