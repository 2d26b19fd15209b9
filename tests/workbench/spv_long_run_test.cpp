// The SPV download over a long run: presses while it runs, the program's stop between downloads,
// pages that lie about their count, answers too long to show whole, and ANAF's clock apart from
// the machine's.
#include "realistic_workbench_fixture.h"
#include "spv_download_fixture.h"

#include "sandbox/bucharest_clock.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimeZone>
#include <QTimer>

#include <functional>

using namespace workbench_test;
using tarvokin::sandbox::BucharestClock;

namespace {

const QString refusedPress = "Preluarea mesajelor din SPV este deja in curs; apasarea nu porneste o a doua preluare.";

Answer tooManyCalls()
{
    Answer answer = Answer::text(429, "{\"message\":\"Too Many Requests\"}", "application/json");
    answer.headers.push_back({"Retry-After", "1"});
    return answer;
}

// Runs `act` once, at the first moment pending events run while `ready` holds.
void onceWhen(QObject *context, std::function<bool()> ready, std::function<void()> act)
{
    auto *timer = new QTimer(context);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready = std::move(ready), act = std::move(act)] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

const std::vector<Message> threeReceived{{"3001", "5001", "FACTURA PRIMITA"},
                                         {"3002", "5002", "FACTURA PRIMITA"},
                                         {"3003", "5003", "FACTURA PRIMITA"}};

// The second press comes while ANAF's limit is waited out, or between two downloads with a
// search and the state polling pressed too: the run goes on and files every message once.
TEST_F(SpvDownload, a_press_while_the_download_runs_leaves_it_to_file_every_message_once)
{
    enum class When { LimitWait, BetweenDownloads };
    for (When when : {When::LimitWait, When::BetweenDownloads}) {
        SCOPED_TRACE(when == When::LimitWait ? "during a wait" : "between downloads");
        box->script().clear();
        errors.clear();
        inCompany("DELETE FROM anaf_e_fact_msg_toate");
        searchAll();
        listPage(page(threeReceived, 1));
        download(archive("5001"));
        if (when == When::LimitWait)
            download(tooManyCalls());
        download(archive("5002"));
        download(archive("5003"));
        int pressed = 0;
        onceWhen(
            form.get(),
            [&] {
                return when == When::LimitWait ? !logLines().filter("limita de apeluri pe minut").isEmpty()
                                               : downloadsAsked() == 1;
            },
            [&] {
                ++pressed;
                // The state polling clears the log when it starts: it comes first.
                if (when == When::BetweenDownloads) {
                    form->ButtonPreluareStari->click();
                    form->ButtonCauta->click();
                }
                form->ButtonPreluareMsjSpv->click();
            });
        form->ButtonPreluareMsjSpv->click();

        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        EXPECT_EQ(pressed, 1);
        const QStringList log = lines();
        EXPECT_TRUE(log.contains(refusedPress)) << log.join('\n').toStdString();
        EXPECT_EQ(log.filter("Nr. mesaje preluate").join('|'), "Nr. mesaje preluate = 3");
        EXPECT_TRUE(log.last().endsWith(" - Gata"));
        EXPECT_EQ(stored(), (std::vector<std::string>{"3001", "3002", "3003"}));
        EXPECT_EQ(downloadsAsked(), when == When::LimitWait ? 4u : 3u);
    }
}

// Closing the program between two downloads ends the run there: no further request, no closing lines.
TEST_F(SpvDownload, the_programs_stop_between_two_downloads_ends_the_run_before_the_next)
{
    listPage(page(threeReceived, 1));
    for (const Message &m : threeReceived)
        download(archive(m.index));
    onceWhen(form.get(), [&] { return downloadsAsked() == 1; }, [&] { form->stopWalks(); });
    form->ButtonPreluareMsjSpv->click();

    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(downloadsAsked(), 1u);
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1"}));
    EXPECT_EQ(stored(), std::vector<std::string>{"3001"});
}

// Pages are asked for only while they can bring something: a page that repeats the ones read, or
// a page count beyond what the list's own message count allows, ends the asking.
TEST_F(SpvDownload, a_page_count_that_lies_ends_the_asking_with_a_log_line_and_every_message_stored_once)
{
    const std::vector<Message> two{{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"}};
    struct Case {
        const char *name;
        nlohmann::json page;
        std::size_t pagesAsked;
        QString line;
    };
    nlohmann::json counted = page(two, 1000000000);
    counted["numar_total_inregistrari"] = 2;
    counted["numar_total_inregistrari_per_pagina"] = 500;
    const Case cases[] = {
        {"every page repeats the first", page(two, 1000000000), 2,
         "(GetListaMesajeCuPag/+Api) Pagina 2 nu aduce niciun mesaj nou fata de paginile citite; nu se mai cer alte "
         "pagini."},
        {"two messages at 500 a page", counted, 1,
         "(GetListaMesajeCuPag/+Api) numar_total_pagini = 1000000000, dar 2 mesaje cate 500 pe pagina incap in 1 "
         "pagini; nu se cer mai multe."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box->script().clear();
        errors.clear();
        inCompany("DELETE FROM anaf_e_fact_msg_toate");
        box->script().always(Role::Api, "GET", listPath, Answer::json(200, c.page));
        download(archive("5001"));
        download(archive("5002"));
        form->ButtonPreluareMsjSpv->click();

        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        EXPECT_EQ(pagesAsked().size(), c.pagesAsked);
        const QStringList log = lines();
        EXPECT_TRUE(log.contains(c.line)) << log.join('\n').toStdString();
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"Nr. mesaje preluate = 2", " - Gata"}));
        EXPECT_EQ(downloadsAsked(), 2u);
        EXPECT_EQ(stored(), (std::vector<std::string>{"3001", "3002"}));
    }
}

TEST_F(SpvDownload, a_whole_page_is_not_put_in_the_error_box)
{
    std::vector<Message> many;
    for (int i = 0; i < 500; ++i)
        many.push_back({std::to_string(4000 + i), std::to_string(6000 + i), "FACTURA PRIMITA"});
    const std::string body = page(many, "x").dump();
    listPage(nlohmann::json::parse(body));
    form->ButtonPreluareMsjSpv->click();

    ASSERT_EQ(errors.size(), 1u);
    const std::string shown = errors[0].toStdString();
    EXPECT_LT(shown.size(), 1000u);
    EXPECT_TRUE(shown.starts_with("(GetListaMesajeCuPag/+Api) Pagina listei de mesaje nu are un numar_total_pagini "
                                  "intreg. Continut = " +
                                  body.substr(0, 300) + "... (" + std::to_string(body.size()) + " caractere in total)"))
        << shown;
    EXPECT_EQ(downloadsAsked(), 0u);
}

TEST(SpvElapsed, the_larger_of_the_steady_and_the_wall_clock_time_counts_and_never_less_than_nothing)
{
    using namespace std::chrono;
    struct Case {
        seconds steady, wall, expected;
    } cases[] = {
        {seconds(5), seconds(5), seconds(5)},
        {seconds(5), seconds(35), seconds(35)},    // the machine slept 30 s: its steady clock stood still
        {seconds(5), seconds(-3600), seconds(5)},  // the wall clock was set back an hour
        {seconds(-1), seconds(-1), seconds(0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfMorlidex_Fact::spvElapsed(c.steady, c.wall), c.expected)
            << c.steady.count() << " " << c.wall.count();
}

// ANAF's realistic list, which refuses a start older than 60 days and an end in the future by its
// own clock: 24 received invoices over three pages.
class SpvAgainstAnafsClock : public RealisticWorkbenchFixture {
protected:
    void sandboxOptions(tarvokin::sandbox::Options &options) override
    {
        options.pageSize = 10;
        options.receivedInvoices = 24;
    }

    void TearDown() override
    {
        BucharestClock::resetAdvance();
        RealisticWorkbenchFixture::TearDown();
    }

    QString lastLogLine() const { return form->Memo1->document()->lastBlock().text(); }
};

TEST_F(SpvAgainstAnafsClock, a_time_answer_that_comes_ten_seconds_after_its_reading_still_gives_a_window_anaf_takes)
{
    const QDateTime reading = QDateTime::currentDateTime().toTimeZone(QTimeZone("Europe/Bucharest"));
    Answer late = Answer::json(200, {{"dateTime", reading.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()}});
    late.delay = std::chrono::seconds(10);
    box->script().enqueue(tarvokin::sandbox::Role::Time, "GET", "/api/Time/current/zone", late);
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains("Nr. mesaje preluate = 24")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("Se citeste din nou ora").isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(box->script().countRequests("/api/Time/current/zone"), 1u);
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), "24");
}

// ANAF's clock moves 30 s ahead between two pages (the machine slept, or either clock was set):
// the page it refuses is asked again with the time read afresh, and the run files every message.
TEST_F(SpvAgainstAnafsClock, a_jump_of_anafs_clock_between_pages_is_met_by_reading_the_time_again)
{
    bool jumped = false;
    QObject::connect(form->Memo1, &QPlainTextEdit::textChanged, form.get(), [&] {
        if (!jumped && lastLogLine().endsWith(" - pagina 2")) {
            jumped = true;
            BucharestClock::advance(std::chrono::seconds(30));
        }
    });
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    ASSERT_TRUE(jumped);
    const QStringList log = logLines();
    EXPECT_EQ(log.filter(". Se citeste din nou ora si se cere din nou pagina 2.").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Nr. mesaje preluate = 24")) << log.join('\n').toStdString();
    EXPECT_EQ(box->script().countRequests("/listaMesajePaginatieFactura"), 4u);
    EXPECT_EQ(count("anaf_e_fact_msg_toate"), "24");
}

} // namespace
