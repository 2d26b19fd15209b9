// The SPV download where a real company meets it: the filing statements' own work, ANAF's
// per-minute limit, refusals other than a message stored already, a run that lasts, and another
// operator filling pages at the same moment.
#include "spv_download_fixture.h"

#include "tests/support/local_zone.h"

#include <QTimer>

#include <atomic>
#include <set>
#include <thread>

using namespace workbench_test;
using tarvokin::testsupport::pgSettings;

namespace {

const QString limitWait = " ANAF a refuzat cererea: limita de apeluri pe minut. Se asteapta pana la ";

Answer tooManyCalls(const std::string &retryAfter)
{
    Answer answer = Answer::text(429, "{\"message\":\"Too Many Requests\"}", "application/json");
    answer.headers.push_back({"Retry-After", retryAfter});
    return answer;
}

TEST_F(SpvDownload, the_statements_file_what_the_message_routine_did_not_and_the_grid_shows_it)
{
    inCompany("CREATE OR REPLACE FUNCTION o_anaf_e_fact_msg_ins(pidmesaj text, pindexincarcare text, pmesaj text,"
              " pmesajdetalii text, pmesajtip text, pmesajsemnatura text, pmesajdata text, pmesajzip bytea)"
              " RETURNS void LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'rutina defecta'; END $$");
    // A sent invoice of demo document AF001004, uploaded with index 5009, and ANAF's error report
    // on AF001002, uploaded with index 5010: the report carries no invoice, so only its upload
    // index leads to its document.
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare)"
              " SELECT data_doc, tip_doc, nr_doc, '5009', 'ok' FROM doc WHERE nr_doc = 'AF001004'");
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare)"
              " SELECT data_doc, tip_doc, nr_doc, '5010', 'nok' FROM doc WHERE nr_doc = 'AF001002'");
    searchAll();
    focus("AF001004");
    ASSERT_TRUE(shown(messages(), form->cxGrid3DBTableView1id_mesaj).empty());

    const std::string report = "<header xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\" Index_incarcare=\"5010\">"
                               "<Error errorMessage=\"E: BR-RO-010 lipseste cumparatorul\"/></header>";
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3009", "5009", "FACTURA TRIMISA"},
                   {"3010", "5010", "ERORI FACTURA"}},
                  1));
    download(archive("5001"));
    download(archive("5009"));
    download(archive("5010", report));
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1", "Nr. mesaje preluate = 3", " - Gata"}));
    // The invoice data read from each XML; the partner is the supplier of a received invoice and
    // the buyer of a sent one.
    EXPECT_EQ(values("select msg_id || ' ' || nr_doc_xml || ' ' || data_doc_xml || ' ' || type_code_doc_xml || ' ' ||"
                     " partener_xml || ' ' || val_cu_tva_mon_xml || ' ' || val_tva_mon_xml as v"
                     " from anaf_e_fact_msg_toate where msg_tip <> 'ERORI FACTURA' order by msg_id",
                     "v"),
              (std::vector<std::string>{"3001 F-77 2026-03-20 380 Furnizor Test SRL 119.00 19.00",
                                        "3009 F-77 2026-03-20 380 Demo Agro 119.00 19.00"}));
    EXPECT_EQ(values("select msg_id || ' ' || msg_tip || ' ' || (msg_zip is not null) as v from anaf_e_fact_furn_msg",
                     "v"),
              std::vector<std::string>{"3001 FACTURA PRIMITA true"});
    EXPECT_EQ(values("select msg_xml from anaf_e_fact_furn_msg", "msg_xml"), std::vector<std::string>{supplierInvoice});
    EXPECT_EQ(values("select nr_doc || ' ' || id_mesaj || ' ' || mesaj_tip || ' ' || index_incarcare || ' ' ||"
                     " mesaj_data || ' ' || (mesaj_semnatura = '<Signature/>') || ' ' || (mesaj_zip is not null) as v"
                     " from anaf_e_fact_msg order by id_mesaj",
                     "v"),
              (std::vector<std::string>{"AF001004 3009 FACTURA TRIMISA 5009 202603201000 true true",
                                        "AF001002 3010 ERORI FACTURA 5010 202603201000 true true"}));
    EXPECT_EQ(values("select mesaj from anaf_e_fact_msg where id_mesaj = '3010'", "mesaj"), std::vector<std::string>{report});
    // The lists were read again at the end: the focused document's grid shows its new message.
    EXPECT_EQ(shown(messages(), form->cxGrid3DBTableView1id_mesaj), std::vector<std::string>{"3009"});
}

TEST_F(SpvDownload, a_refusal_other_than_stored_already_is_logged_with_the_message_and_counted)
{
    inCompany("CREATE FUNCTION disc_plin() RETURNS trigger LANGUAGE plpgsql AS $$"
              " BEGIN IF NEW.msg_id = '3002' THEN RAISE EXCEPTION 'disc plin'; END IF; RETURN NEW; END $$");
    inCompany("CREATE TRIGGER disc_plin BEFORE INSERT ON anaf_e_fact_msg_toate FOR EACH ROW EXECUTE FUNCTION disc_plin()");

    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"}}, 1));
    download(archive("5001"));
    download(archive("5002"));
    form->ButtonPreluareMsjSpv->click();

    QStringList log = lines();
    ASSERT_EQ(log.size(), 6) << log.join('\n').toStdString();
    EXPECT_TRUE(log[2].startsWith("(GetMesajToate/+Api) Mesajul id=3002 nu a putut fi salvat: ")) << log[2].toStdString();
    EXPECT_NE(log[2].indexOf("disc plin"), -1) << log[2].toStdString();
    EXPECT_EQ(log.mid(3), (QStringList{"Nr. mesaje preluate = 1", "Nr. mesaje nepreluate din cauza erorilor = 1",
                                       " - Gata"}));

    // Nothing new taken and one failure: the run does not call that "nothing new".
    box->script().clear();
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"}}, 1));
    download(archive("5002"));
    form->ButtonPreluareMsjSpv->click();
    log = lines();
    EXPECT_EQ(log.mid(3), (QStringList{"Nr. mesaje preluate = 0", "Nr. mesaje nepreluate din cauza erorilor = 1",
                                       " - Gata"}))
        << log.join('\n').toStdString();
    EXPECT_EQ(downloadsAsked(), 1u);
    // Nothing of a refused message is filed.
    EXPECT_EQ(values("select msg_id from anaf_e_fact_furn_msg order by msg_id", "msg_id"), std::vector<std::string>{"3001"});
    EXPECT_TRUE(errors.empty());
}

// An earlier run left one message's row without its signature and another's without its archive:
// both are downloaded again, their rows completed and filed, and the run after that asks for
// neither.
TEST_F(SpvDownload, a_row_left_without_its_signature_or_archive_is_downloaded_again_and_completed)
{
    {
        tarvokin::db::Connection connection(pgSettings(companyDb));
        tarvokin::db::SqlStatement leave(connection, "leave",
                                         "INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id, msg_tip,"
                                         " msg_factura_xml, msg_semnatura_xml, msg_zip)"
                                         " VALUES ('202603201000', :id, 'FACTURA PRIMITA', :xml, :semnatura, :zip)");
        leave.param("xml").setString(supplierInvoice);
        leave.param("id").setString("3001");
        leave.param("semnatura").setKind(tarvokin::db::FieldKind::LongText);
        leave.param("zip").setBytes(tarvokin::db::Bytes{std::byte{1}});
        leave.execute();
        leave.param("id").setString("3002");
        leave.param("semnatura").setString("<Signature Id=\"anterior\"/>");
        leave.param("zip").setNull();
        leave.execute();
    }
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"}}, 1));
    download(archive("5001"));
    download(archive("5002"));
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(downloadsAsked(), 2u);
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1", "Nr. mesaje preluate = 2", " - Gata"}));
    // What each row had stays; what it lacked comes from the download.
    EXPECT_EQ(values("select msg_id || ' ' || msg_semnatura_xml || ' ' ||"
                     " (case when length(msg_zip) = 1 then 'arhiva veche' else 'arhiva descarcata' end) as v"
                     " from anaf_e_fact_msg_toate order by msg_id",
                     "v"),
              (std::vector<std::string>{"3001 <Signature/> arhiva veche",
                                        "3002 <Signature Id=\"anterior\"/> arhiva descarcata"}));
    EXPECT_EQ(values("select msg_factura_xml from anaf_e_fact_msg_toate", "msg_factura_xml"),
              (std::vector<std::string>{supplierInvoice, supplierInvoice}));
    EXPECT_EQ(values("select msg_id || ' ' || (msg_zip is not null) as v from anaf_e_fact_furn_msg order by msg_id", "v"),
              (std::vector<std::string>{"3001 true", "3002 true"}));

    box->script().clear();
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"}}, 1));
    form->ButtonPreluareMsjSpv->click();
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1", "Nu sunt mesaje noi de preluat.", " - Gata"}));
    EXPECT_EQ(downloadsAsked(), 0u);
}

// Another operator stores the message while this run downloads it: the refused row is no failure.
TEST_F(SpvDownload, a_message_stored_by_another_operator_meanwhile_stays_silent)
{
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}}, 1));
    Answer slow = archive("5001");
    slow.delay = std::chrono::milliseconds(1500);
    download(slow);
    std::thread other([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        inCompany("INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id, msg_tip, msg_factura_xml,"
                  " msg_semnatura_xml, msg_zip) VALUES ('202603201000', '3001', 'FACTURA PRIMITA', 'x', 'y', '\\x00')");
    });
    form->ButtonPreluareMsjSpv->click();
    other.join();
    EXPECT_EQ(lines(), (QStringList{" - Incepe", " - pagina 1", "Nu sunt mesaje noi de preluat.", " - Gata"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SpvDownload, anafs_limit_is_waited_out_with_the_interface_alive_and_the_request_asked_again)
{
    box->script().enqueue(Role::Api, "GET", listPath, tooManyCalls("1"));
    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}}, 1));
    download(tooManyCalls("1"));
    download(archive("5001"));
    bool aliveWhileWaiting = false;
    QTimer::singleShot(300, form.get(), [&] { aliveWhileWaiting = !logLines().filter(limitWait).isEmpty(); });
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    const QStringList log = lines();
    ASSERT_EQ(log.size(), 6) << log.join('\n').toStdString();
    EXPECT_TRUE(log[2].startsWith("(GetListaMesajeCuPag/+Api)" + limitWait)) << log[2].toStdString();
    EXPECT_TRUE(log[3].startsWith("(GetMesajToate/+Api)" + limitWait)) << log[3].toStdString();
    EXPECT_EQ(log.mid(4), (QStringList{"Nr. mesaje preluate = 1", " - Gata"}));
    EXPECT_TRUE(aliveWhileWaiting);
    EXPECT_EQ(stored(), std::vector<std::string>{"3001"});
}

// A limit that does not lift ends the asking once one request has used its waits: the run files what
// it has and says how many messages it left; the next run, served, takes them.
TEST_F(SpvDownload, a_limit_that_never_lifts_ends_the_asking_after_one_requests_waits_and_the_next_run_takes_the_rest)
{
    nlohmann::json listed = page({{"3001", "5001", "FACTURA PRIMITA"}, {"3002", "5002", "FACTURA PRIMITA"},
                                  {"3003", "5003", "FACTURA PRIMITA"}},
                                 2);
    listed["numar_total_inregistrari"] = 5;
    listed["numar_total_inregistrari_per_pagina"] = 3;
    listPage(listed);
    download(archive("5001"));
    box->script().always(Role::Api, "GET", downloadPath, tooManyCalls("0"));
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(downloadsAsked(), 7u);
    EXPECT_EQ(queriesTo(listPath).size(), 1u);
    const QStringList log = lines();
    EXPECT_EQ(log.filter(limitWait).size(), 5);
    EXPECT_EQ(log.mid(log.size() - 5),
              (QStringList{"(GetMesajToate/+Api) Eroare =(GetMesajToateApi) Eroare : S-a depasit limita maxima de 100 de "
                           "apeluri pe minut, stabilita de catre ANAF. Reluati descarcarea.",
                           "Nr. mesaje preluate = 1",
                           "ANAF nu a ridicat limita de apeluri pe minut: nu s-au mai cerut alte mesaje sau pagini.",
                           "Nr. mesaje lasate pentru preluarea urmatoare = 4", " - Gata"}));
    EXPECT_EQ(stored(), std::vector<std::string>{"3001"});

    box->script().clear();
    listPage(listed);
    download(archive("5002"));
    download(archive("5003"));
    listPage(page({{"3004", "5004", "FACTURA PRIMITA"}, {"3005", "5005", "FACTURA PRIMITA"}}, 2));
    download(archive("5004"));
    download(archive("5005"));
    form->ButtonPreluareMsjSpv->click();
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(lines().mid(lines().size() - 2), (QStringList{"Nr. mesaje preluate = 4", " - Gata"}));
    EXPECT_EQ(stored(), (std::vector<std::string>{"3001", "3002", "3003", "3004", "3005"}));
}

// A list page that ANAF keeps refusing ends the asking the same way, before anything is listed.
TEST_F(SpvDownload, a_list_page_that_the_limit_keeps_refusing_ends_the_run_with_its_closing_lines)
{
    box->script().always(Role::Api, "GET", listPath, tooManyCalls("0"));
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(queriesTo(listPath).size(), 6u);
    const QStringList log = lines();
    EXPECT_EQ(log.mid(log.size() - 4),
              (QStringList{"Nr. mesaje preluate = 0",
                           "ANAF nu a ridicat limita de apeluri pe minut: nu s-au mai cerut alte mesaje sau pagini.",
                           "Lista de mesaje nu a putut fi citita: toate mesajele raman pentru preluarea urmatoare.",
                           " - Gata"}));
}

TEST_F(SpvDownload, a_long_run_asks_later_pages_with_the_start_moved_by_the_time_it_took)
{
    using namespace std::chrono;
    const TfMorlidex_Fact::SpvWindow window{tarvokin::testsupport::localAt(2026, 1, 28, 14, 5, 15),
                                            tarvokin::testsupport::localAt(2026, 3, 29, 14, 5, 6)};
    const auto later = TfMorlidex_Fact::spvWindowAfter(window, milliseconds(2500));
    EXPECT_EQ(later.start, window.start + milliseconds(2500));
    EXPECT_EQ(later.end, window.end);

    listPage(page({{"3001", "5001", "FACTURA PRIMITA"}}, 2));
    Answer slow = archive("5001");
    slow.delay = milliseconds(2200);
    download(slow);
    listPage(page({{"3002", "5002", "FACTURA PRIMITA"}}, 2));
    download(archive("5002"));
    form->ButtonPreluareMsjSpv->click();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    const std::vector<std::string> queries = queriesTo(listPath);
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_GE(queryNumber(queries[1], "startTime") - queryNumber(queries[0], "startTime"), 2000);
    EXPECT_EQ(queryNumber(queries[1], "endTime"), queryNumber(queries[0], "endTime"));
    EXPECT_EQ(stored(), (std::vector<std::string>{"3001", "3002"}));
}

// Two operators download at the same moment: the other one, on a session of its own, fills its
// page, reads it back and files what it read, over and over, while this run walks three pages.
// Each reads and files exactly its own messages.
TEST_F(SpvDownload, two_operators_downloading_at_the_same_moment_each_file_their_own_messages)
{
    const std::set<std::string> theirs{"9001", "9002"};
    std::set<std::string> theySaw;
    std::atomic<bool> done{false};
    std::thread other([&] {
        tarvokin::db::Connection connection(pgSettings(companyDb));
        tarvokin::db::StoredProc fill(connection, "o_efact_umplu_msg", "SELECT * FROM o_efact_umplu_msg(:plistamesaje)");
        tarvokin::db::Query listed(connection, "listed", "select id, data_creare from temp_lista_mesaje");
        tarvokin::db::SqlStatement file(connection, "file",
                                        "INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id, msg_tip)"
                                        " SELECT data_creare, id, tip FROM temp_lista_mesaje ON CONFLICT DO NOTHING");
        const auto lease = connection.acquire();
        fill.param("plistamesaje").setString(
            page({{"9001", "9901", "FACTURA PRIMITA"}, {"9002", "9902", "FACTURA PRIMITA"}}, 1).dump());
        while (!done) {
            fill.execute();
            listed.close();
            listed.open();
            for (listed.first(); !listed.eof(); listed.next())
                theySaw.insert(listed.asString("id"));
            file.execute();
        }
    });
    std::set<std::string> ours;
    for (int p = 0; p < 3; ++p) {
        std::vector<Message> messages;
        for (int m = 0; m < 4; ++m) {
            const std::string id = std::to_string(3100 + p * 10 + m), index = std::to_string(5100 + p * 10 + m);
            messages.push_back({id, index, "FACTURA PRIMITA"});
            ours.insert(id);
        }
        listPage(page(messages, 3));
        for (const Message &m : messages)
            download(archive(m.index));
    }
    form->ButtonPreluareMsjSpv->click();
    done = true;
    other.join();

    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    std::set<std::string> asked;
    for (const std::string &query : queriesTo(downloadPath))
        asked.insert(query.substr(query.find('=') + 1));
    EXPECT_EQ(asked, ours);
    EXPECT_EQ(theySaw, theirs);
    std::set<std::string> both = ours;
    both.insert(theirs.begin(), theirs.end());
    const auto filed = stored();
    EXPECT_EQ(std::set<std::string>(filed.begin(), filed.end()), both);
    EXPECT_TRUE(logLines().contains("Nr. mesaje preluate = 12"));
}

} // namespace
