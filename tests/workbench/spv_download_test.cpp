// "Preluare mesaje din SPV (ultimele 60 zile)": the page loop, the per-message walk and the filing
// against the sandbox's scripted answers.
#include "spv_download_fixture.h"

#include "common/unix_time.h"
#include "sandbox/fault.h"
#include "tests/support/local_zone.h"

#include <QComboBox>
#include <QTimer>
#include <QLocale>

#include <nlohmann/json.hpp>

using namespace workbench_test;
using tarvokin::DateTime;
using tarvokin::sandbox::Fault;
using tarvokin::testsupport::localAt;

namespace {

TEST_F(SpvDownload, the_window_comes_from_the_time_service_or_else_from_the_local_clock)
{
    tarvokin::testsupport::ZoneScope bucharest("Europe/Bucharest");
    const auto served = TfMorlidex_Fact::spvWindow(localAt(2025, 3, 31, 12, 0, 0), localAt(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(served.start, localAt(2025, 1, 30, 12, 0, 8));
    EXPECT_EQ(served.end, localAt(2025, 3, 31, 11, 59, 59));
    const auto local = TfMorlidex_Fact::spvWindow(std::nullopt, localAt(2025, 3, 31, 12, 0, 0));
    EXPECT_EQ(local.start, localAt(2025, 1, 30, 12, 1, 0));
    EXPECT_EQ(local.end, localAt(2025, 3, 31, 11, 59, 0));
    // Across the end of summer time (26 October 2025) sixty calendar days last an hour longer.
    const auto autumn = TfMorlidex_Fact::spvWindow(localAt(2025, 12, 12, 19, 6, 3), {});
    EXPECT_EQ(autumn.start, localAt(2025, 10, 13, 20, 6, 11));
    EXPECT_EQ(autumn.end, localAt(2025, 12, 12, 19, 6, 2));

    listPage(page({}, 1));
    form->ButtonPreluareMsjSpv->click();
    auto query = box->script().requests(Role::Api).at(0).rawQuery;
    EXPECT_EQ(query, "startTime=" + std::to_string(tarvokin::unixSecondsOf(localAt(2026, 1, 28, 14, 5, 15))) +
                         "000&endTime=" + std::to_string(tarvokin::unixSecondsOf(localAt(2026, 3, 29, 14, 5, 6))) +
                         "000&cif=12345674&pagina=1");

    // A time service that answers nothing usable leaves the window to the local clock.
    box->script().clear();
    box->script().enqueue(Role::Time, "GET", "/api/Time/current/zone", Answer::text(503, "jos"));
    listPage(page({}, 1));
    const auto before = tarvokin::unixSecondsOf(tarvokin::now());
    form->ButtonPreluareMsjSpv->click();
    const auto after = tarvokin::unixSecondsOf(tarvokin::now());
    query = box->script().requests(Role::Api).at(0).rawQuery;
    const long long end = std::stoll(query.substr(query.find("endTime=") + 8)) / 1000;
    EXPECT_GE(end, before - 60);
    EXPECT_LE(end, after - 60);
    EXPECT_TRUE(errors.empty());
}

// The time service reads Bucharest's clock; on a machine in another zone the bounds still stand for
// the moments that clock names (14:05:07.5 in Bucharest, summer time since 03:00, is 11:05:07.5 UTC).
TEST_F(SpvDownload, a_machine_outside_bucharest_sends_the_moments_the_time_service_names)
{
    tarvokin::testsupport::ZoneScope utc("UTC");
    listPage(page({}, 1));
    form->ButtonPreluareMsjSpv->click();
    const auto query = box->script().requests(Role::Api).at(0).rawQuery;
    EXPECT_EQ(query, "startTime=" + std::to_string(tarvokin::unixSecondsOf(localAt(2026, 1, 28, 11, 5, 15))) +
                         "000&endTime=" + std::to_string(tarvokin::unixSecondsOf(localAt(2026, 3, 29, 11, 5, 6))) +
                         "000&cif=12345674&pagina=1");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpvDownload, walks_every_page_logs_each_failed_message_files_the_stored_ones_and_counts)
{
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"}}, "2"));
    download(archive("5001"));
    download(Answer::text(404, "nu exista"));
    listPage(page({{"3003", "5003", "FACTURA PRIMITA"},
                   {"3004", "5004", "FACTURA PRIMITA"},
                   {"3005", "5005", "FACTURA PRIMITA"},
                   {"3006", "5006", "FACTURA PRIMITA"}},
                  2));
    download(Answer::text(403, "refuz"));
    download(Answer::text(200, "{\"eroare\":\"S-au facut deja 10 descarcari la mesajul cu id_descarcare=3004 in cursul zilei\"}"));
    download(Answer::of(Fault::FirewallBlock));
    download(Answer::json(200, {{"eroare", "Fisierul nu mai poate fi descarcat pentru ca a trecut perioada de 60 de zile "
                                           "in care este disponibil"}}));

    form->ButtonPreluareMsjSpv->click();

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(lines(), (QStringList{
                           " - Incepe",
                           " - pagina 1",
                           "(GetMesajToate/+Api) StatusCode=404",
                           "(GetMesajToate/+Api) StatusText=Not Found",
                           " - pagina 2",
                           "(GetMesajToate/+Api) Eroare =(GetMesajToateApi) Eroare : Apelul nu a fost autorizat de catre ANAF",
                           "(GetMesajToate/+Api) Eroare =(GetMesajToateApi) ContentType necunoscut. ContentType= text/plain",
                           "(GetMesajToate/+Api) Eroare =(GetMesajToateApi) ContentType necunoscut. ContentType= text/html",
                           "(GetMesajToate/+Api) Eroare =(GetMesajToateApi) Content = {\"eroare\":\"Fisierul nu mai poate "
                           "fi descarcat pentru ca a trecut perioada de 60 de zile in care este disponibil\"}",
                           "Nr. mesaje preluate = 1",
                           "Nr. mesaje nepreluate din cauza erorilor = 5",
                           " - Gata",
                       }));
    // Stamped with the local date in the system's short format.
    EXPECT_TRUE(logLines().front().startsWith(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) + " "))
        << logLines().front().toStdString();
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(stored(), std::vector<std::string>{"3001"});
    // Filed as a received invoice, with the data read from its XML.
    EXPECT_EQ(values("select msg_id || ' ' || msg_xml as v from anaf_e_fact_furn_msg", "v"),
              std::vector<std::string>{"3001 " + supplierInvoice});
    EXPECT_EQ(values("select nr_doc_xml || ' ' || data_doc_xml || ' ' || partener_xml || ' ' || val_cu_tva_mon_xml as v"
                     " from anaf_e_fact_msg_toate",
                     "v"),
              std::vector<std::string>{"F-77 2026-03-20 Furnizor Test SRL 119.00"});

    // The same window again: the stored message is not asked for again, nor counted.
    box->script().clear();
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}}, 1));
    form->ButtonPreluareMsjSpv->click();
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1", "Nu sunt mesaje noi de preluat.", " - Gata"}));
    EXPECT_EQ(downloadsAsked(), 0u);
    EXPECT_EQ(stored(), std::vector<std::string>{"3001"});
}

TEST_F(SpvDownload, the_loop_follows_the_total_of_the_latest_page)
{
    struct Case {
        std::vector<nlohmann::json> totals;
        std::vector<std::string> asked;
    } cases[] = {
        {{0}, {"1"}},
        {{1}, {"1"}},
        {{2, 3, 1}, {"1", "2", "3"}},
        {{3, 1}, {"1", "2"}},
        {{"2", "2"}, {"1", "2"}},
    };
    for (const Case &c : cases) {
        box->script().clear();
        box->script().always(Role::Time, "GET", "/api/Time/current/zone", Answer::text(404, ""));
        for (size_t i = 0; i < c.totals.size(); ++i) {
            const std::string id = std::to_string(4000 + i), index = std::to_string(6000 + i);
            listPage(page({{id, index, "MESAJ CUMPARATOR PRIMIT"}}, c.totals[i]));
            download(archive(index, "<mesaj/>"));
        }
        form->ButtonPreluareMsjSpv->click();
        EXPECT_EQ(pagesAsked(), c.asked) << c.totals.front().dump();
        EXPECT_EQ(lines().value(lines().size() - 2), "Nr. mesaje preluate = " + QString::number(c.asked.size()));
        inCompany("DELETE FROM anaf_e_fact_msg_toate");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpvDownload, a_page_that_fails_ends_the_download_and_keeps_what_was_stored)
{
    const std::string malformed = "(GetListaMesajeCuPag/+Api) Pagina listei de mesaje nu are un numar_total_pagini "
                                  "intreg. Continut = ";
    // A whole page, one byte past the JSON reader's bound of 16 MiB.
    std::string tooLarge = R"({"numar_total_pagini":3,"mesaje":[],"filler":")";
    tooLarge += std::string(16 * 1024 * 1024 - tooLarge.size() - 1, 'a') + "\"}";
    struct Case {
        Answer third;
        std::string error;
        // ANAF's refusal of the window by its own clock: asked once more with the time read again.
        bool askedAgain = false;
    } cases[] = {
        {Answer::text(400, "{\"message\":\"x\"}", "application/json"),
         "(GetListaMesajeCuPag/+Api) StatusCode= 400. Eroare = {\"message\":\"x\"}."},
        {Answer::json(200, {{"eroare", "Nu exista mesaje in intervalul selectat"}, {"titlu", "Lista Mesaje"}}),
         "(GetListaMesajeCuPag/+Api) Eroare=Nu exista mesaje in intervalul selectat."},
        {Answer::json(200, {{"eroare", "endTime = 29-03-2026 14:05:06 nu poate in viitor fata de momentul requestului"}}),
         "(GetListaMesajeCuPag/+Api) Eroare=endTime = 29-03-2026 14:05:06 nu poate in viitor fata de momentul "
         "requestului.",
         true},
        {Answer::text(200, "{\"mesaje\":[]}", "application/json"), malformed + "{\"mesaje\":[]}."},
        {Answer::text(200, "{\"numar_total_pagini\":-1}", "application/json"),
         malformed + "{\"numar_total_pagini\":-1}."},
        {Answer::text(200, "{\"numar_total_pagini\":\"3a\"}", "application/json"),
         malformed + "{\"numar_total_pagini\":\"3a\"}."},
        {Answer::of(Fault::FirewallBlock), "(GetListaMesajeCuPag/+Api) Pagina listei de mesaje nu este un obiect JSON."},
        {Answer::text(200, tooLarge, "application/json"),
         "(GetListaMesajeCuPag/+Api) Pagina listei de mesaje: raspunsul este prea mare: 16777217 octeti, peste limita "
         "de 16777216 octeti."},
        {Answer::text(200, "{\"numar_total_pagini\":3,\"mesaje\":{}}", "application/json"),
         "o_efact_umplu_msg: membrul \"mesaje\" nu este o lista"},
        {Answer::text(503, "busy"), "HTTP/1.1 503 Service Unavailable."},
    };
    for (Case &c : cases) {
        box->script().clear();
        errors.clear();
        inCompany("DELETE FROM anaf_e_fact_msg_toate");
        listPage(page({{"3001", "5001", "FACTURA PRIMITA"}}, 3));
        download(archive("5001"));
        listPage(page({{"3002", "5002", "FACTURA PRIMITA"}}, 3));
        download(archive("5002"));
        box->script().enqueue(Role::Api, "GET", listPath, c.third);
        if (c.askedAgain)
            box->script().enqueue(Role::Api, "GET", listPath, c.third);

        form->ButtonPreluareMsjSpv->click();

        ASSERT_EQ(errors.size(), 1u) << c.error;
        if (c.third.fault)
            EXPECT_TRUE(errors[0].toStdString().starts_with(c.error.substr(0, c.error.size() - 1))) << errors[0].toStdString();
        else if (c.error.starts_with("o_efact"))
            EXPECT_NE(errors[0].toStdString().find(c.error), std::string::npos) << errors[0].toStdString();
        else
            EXPECT_EQ(errors[0].toStdString(), c.error);
        if (c.askedAgain)
            EXPECT_TRUE(lines().back().endsWith(". Se citeste din nou ora si se cere din nou pagina 3.")) << c.error;
        else
            EXPECT_EQ(lines().back(), " - pagina 3") << c.error;
        EXPECT_EQ(queriesTo(listPath).size(), c.askedAgain ? 4u : 3u) << c.error;
        EXPECT_EQ(stored(), (std::vector<std::string>{"3001", "3002"}));
    }
}

TEST_F(SpvDownload, a_failing_filing_statement_is_logged_and_the_next_one_runs)
{
    inCompany("ALTER TABLE anaf_e_fact_furn_msg RENAME COLUMN msg_xml TO msg_xml_vechi");
    // A sent invoice of a document uploaded with index 5009.
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare)"
              " SELECT data_doc, tip_doc, nr_doc, '5009', 'ok' FROM doc WHERE nr_doc = 'AF001004'");
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3009", "5009", "FACTURA TRIMISA"}}, 1));
    download(archive("5001"));
    download(archive("5009"));
    form->ButtonPreluareMsjSpv->click();

    const QStringList log = lines();
    ASSERT_EQ(log.size(), 5) << log.join('\n').toStdString();
    EXPECT_TRUE(log[2].startsWith("(InsAnafEfactFurnMsg) Eroare = ")) << log[2].toStdString();
    EXPECT_NE(log[2].indexOf("msg_xml"), -1);
    EXPECT_EQ(log[3], "Nr. mesaje preluate = 2");
    EXPECT_EQ(values("select nr_doc || ' ' || id_mesaj as v from anaf_e_fact_msg", "v"),
              std::vector<std::string>{"AF001004 3009"});
    // The message grid of that document shows it.
    searchAll();
    focus("AF001004");
    EXPECT_EQ(shown(messages(), form->cxGrid3DBTableView1id_mesaj), std::vector<std::string>{"3009"});
}

TEST_F(SpvDownload, in_test_every_message_is_downloaded_and_counted_but_none_stored)
{
    form->ComboBoxMediu->setCurrentIndex(1);
    box->script().enqueue(Role::Api, "GET", "/test/FCTEL/rest/listaMesajePaginatieFactura",
                          Answer::json(200, page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "ERORI FACTURA"}}, 1)));
    box->script().enqueue(Role::Api, "GET", "/test/FCTEL/rest/descarcare", archive("5001"));
    box->script().enqueue(Role::Api, "GET", "/test/FCTEL/rest/descarcare", archive("5002"));
    form->ButtonPreluareMsjSpv->click();
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1", "Nr. mesaje preluate = 2", " - Gata"}));
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpvDownload, a_search_runs_inside_the_download_and_a_second_download_pressed_meanwhile_is_refused)
{
    box->script().always(Role::Api, "GET", listPath, Answer::json(200, page({{"3001", "5001", "FACTURA PRIMITA"}}, 1)));
    box->script().always(Role::Api, "GET", downloadPath, archive("5001"));
    int nested = 0;
    QTimer::singleShot(0, form.get(), [&] {
        ++nested;
        searchAll();
        form->ButtonPreluareMsjSpv->click();
    });
    form->ButtonPreluareMsjSpv->click();

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(nested, 1);
    // The second press starts nothing: the first run goes on and takes the message.
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1",
                                    "Preluarea mesajelor din SPV este deja in curs; apasarea nu porneste o a doua preluare.",
                                    "Nr. mesaje preluate = 1", " - Gata"}));
    EXPECT_EQ(downloadsAsked(), 1u);
    EXPECT_EQ(stored(), std::vector<std::string>{"3001"});
    EXPECT_GT(form->dsDoc.recordCount(), 0);
}

} // namespace
