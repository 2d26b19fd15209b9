// "Preluare stari eFact": the walk over the document grid against the sandbox's scripted answers.
// This file holds the executable's main.
#include "anaf_workbench_fixture.h"

#include "tests/support/offscreen_main.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

using namespace workbench_test;
using tarvokin::sandbox::Answer;
using tarvokin::sandbox::Role;

namespace {

const char *const statePath = "/prod/FCTEL/rest/stareMesaj";
const QString separator(56, u'-');

std::string stateXml(const std::string &stare)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\""
           " stare=\"" + stare + "\"/>";
}

class StatePolling : public AnafWorkbenchFixture {
protected:
    // An upload record for the document: index "5" + its number's digits, the given state.
    void uploaded(const std::string &nrDoc, const char *stare)
    {
        inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, index_incarcare, stare) SELECT data_doc, tip_doc,"
                  " nr_doc, '5' || regexp_replace(nr_doc, '[^0-9]', '', 'g'), " +
                  (stare ? "'" + std::string(stare) + "'" : std::string("NULL")) + " FROM doc WHERE nr_doc = '" +
                  nrDoc + "'");
    }
    static std::string indexOf(const std::string &nrDoc)
    {
        std::string digits;
        for (char c : nrDoc)
            if (c >= '0' && c <= '9')
                digits += c;
        return "5" + digits;
    }
    // The documents queried, by the upload index each request asked for.
    std::vector<std::string> queried() const
    {
        std::vector<std::string> indexes;
        for (const auto &r : box->script().requests(Role::Api))
            indexes.push_back(r.rawQuery.substr(std::string("id_incarcare=").size()));
        return indexes;
    }
    std::vector<std::string> shownNumbers() const { return shown(docs(), form->cxGrid1DBTableView1nr_doc); }
};

TEST_F(StatePolling, walks_the_eligible_documents_in_grid_order_and_logs_each_answer)
{
    searchAll();
    const auto numbers = shownNumbers();
    ASSERT_GE(numbers.size(), 8u);
    // Shown order: 0..3 eligible (nok, NULL, "", "in prelucrare"), 4 "ok", 5 no index, 6 "OK", 7 unsent.
    uploaded(numbers[0], "nok");
    uploaded(numbers[1], nullptr);
    uploaded(numbers[2], "");
    uploaded(numbers[3], "in prelucrare");
    uploaded(numbers[4], "ok");
    inCompany("INSERT INTO anaf_e_fact (data_doc, tip_doc, nr_doc, stare) SELECT data_doc, tip_doc, nr_doc, 'nok'"
              " FROM doc WHERE nr_doc = '" + numbers[5] + "'");
    uploaded(numbers[6], "OK");
    box->script().enqueue(Role::Api, "GET", statePath, Answer::xml(200, stateXml("ok")));
    box->script().enqueue(Role::Api, "GET", statePath, Answer::text(500, "eroare interna"));
    box->script().enqueue(Role::Api, "GET", statePath, Answer::text(400, "{\"message\":\"x\"}", "application/json"));
    box->script().enqueue(Role::Api, "GET", statePath, Answer::text(403, "refuz"));
    box->script().enqueue(Role::Api, "GET", statePath, Answer::xml(200, stateXml("nok")));
    form->log("earlier");

    form->ButtonPreluareStari->click();

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    auto nr = [&numbers](int i) { return "nrFact=" + QString::fromStdString(numbers[static_cast<size_t>(i)]); };
    EXPECT_EQ(logLines(), (QStringList{"Incepe verificare stare", separator,
                                       nr(0) + ", stare actualizata", separator,
                                       nr(1) + ", err=HTTP/1.1 500 Internal Server Error", separator,
                                       nr(2) + ", err. http, StatusCode=400", nr(2) + ", content={\"message\":\"x\"}",
                                       separator,
                                       nr(3) + ", err=(GetStare_eFactApi) Eroare : Apelul nu a fost autorizat de catre ANAF.",
                                       separator,
                                       nr(6) + ", stare actualizata", separator,
                                       "Sfarsit verificare stare"}));
    EXPECT_EQ(queried(), (std::vector<std::string>{indexOf(numbers[0]), indexOf(numbers[1]), indexOf(numbers[2]),
                                                   indexOf(numbers[3]), indexOf(numbers[6])}));
    // The list was refreshed at the end: the stored states show.
    EXPECT_EQ(shown(docs(), form->cxGrid1DBTableView1stare)[0], "ok");
    EXPECT_EQ(shown(docs(), form->cxGrid1DBTableView1stare)[6], "nok");
}

TEST_F(StatePolling, follows_the_filter_and_the_sorting_and_a_filter_hiding_every_row_queries_nothing)
{
    searchAll();
    const auto numbers = shownNumbers();
    for (const std::string &n : numbers)
        uploaded(n, "nok");
    box->script().always(Role::Api, "GET", statePath, Answer::text(404, "nu"));

    docs()->setFilterText(form->cxGrid1DBTableView1nr_doc, "zzz");
    form->ButtonPreluareStari->click();
    EXPECT_EQ(logLines(), (QStringList{"Incepe verificare stare", separator, "Sfarsit verificare stare"}));
    EXPECT_TRUE(box->script().requests().empty());

    // The "DA0..." documents only (whose upload indexes sort as their numbers), sorted by number
    // descending.
    docs()->setFilterText(form->cxGrid1DBTableView1nr_doc, "DA0");
    docs()->sortBy(form->cxGrid1DBTableView1nr_doc, Qt::DescendingOrder);
    std::vector<std::string> expected;
    for (const std::string &n : shownNumbers())
        expected.push_back(indexOf(n));
    ASSERT_GE(expected.size(), 10u);
    ASSERT_TRUE(std::is_sorted(expected.rbegin(), expected.rend()));
    form->ButtonPreluareStari->click();
    EXPECT_EQ(queried(), expected);
    EXPECT_EQ(logLines().size(), 3 + 3 * static_cast<int>(expected.size()));
}

TEST_F(StatePolling, an_empty_or_closed_list_is_refused_and_the_log_kept)
{
    form->log("earlier");
    form->ButtonPreluareStari->click();
    search(QDate(2001, 1, 1), QDate(2001, 1, 2));
    form->ButtonPreluareStari->click();
    EXPECT_EQ(errors, (std::vector<QString>(2, "Nu aveti inregistrari. Apasati butonul \"Cauta\"")));
    EXPECT_EQ(logLines(), QStringList{"earlier"});
}

TEST_F(StatePolling, a_search_and_a_second_walk_pressed_during_a_walk_run_inside_it_without_harm)
{
    searchAll();
    const auto numbers = shownNumbers();
    for (size_t i = 0; i < 4; ++i)
        uploaded(numbers[i], "nok");
    box->script().always(Role::Api, "GET", statePath, Answer::xml(200, stateXml("in prelucrare")));

    int nested = 0;
    // Runs at the walk's first step: a search, then at the next step a whole second walk.
    QTimer::singleShot(0, form.get(), [&] {
        form->ButtonCauta->click();
        QTimer::singleShot(0, form.get(), [&] {
            ++nested;
            form->ButtonPreluareStari->click();
        });
    });
    form->ButtonPreluareStari->click();

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(nested, 1);
    // The second walk queried the four; the first went on from the row the second left current.
    EXPECT_GE(box->script().requests(Role::Api).size(), 4u);
    EXPECT_EQ(logLines().front(), "Incepe verificare stare");
    EXPECT_EQ(logLines().back(), "Sfarsit verificare stare");
    EXPECT_EQ(logLines().count("Sfarsit verificare stare"), 2);
    EXPECT_EQ(form->dsDoc.recordCount(), static_cast<int>(numbers.size()));
}

TEST_F(StatePolling, a_walk_stops_after_the_current_request_once_the_program_is_ending)
{
    searchAll();
    const auto numbers = shownNumbers();
    for (size_t i = 0; i < 4; ++i)
        uploaded(numbers[i], "nok");
    box->script().always(Role::Api, "GET", statePath, Answer::text(404, "nu"));
    // The main form closes while the first document's query is awaited: the stop is seen at the
    // second step's pause.
    QTimer::singleShot(0, form.get(), [&] { QTimer::singleShot(0, form.get(), [&] { form->stopWalks(); }); });
    form->ButtonPreluareStari->click();
    EXPECT_EQ(box->script().requests(Role::Api).size(), 1u);
    EXPECT_FALSE(logLines().contains("Sfarsit verificare stare"));

    // The SPV download stops before its first page.
    form->ButtonPreluareMsjSpv->click();
    EXPECT_EQ(box->script().requests(Role::Api).size(), 1u);
    EXPECT_TRUE(errors.empty());
}

} // namespace

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv, {new tarvokin::testsupport::SandboxEnvironment});
}
