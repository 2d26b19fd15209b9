// "Preluare mesaje din SPV (ultimele 60 zile)": the SPV download and the filing of its messages.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/anaf_json.h"
#include "anaf/date_time_text.h"
#include "anaf/u_fProcAnaf.h"
#include "common/text.h"
#include "common/unix_time.h"
#include "company/u_dmCon.h"
#include "workbench/anaf_rate_limit.h"
#include "workbench/spv_clock.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>

#include <climits>
#include <exception>
#include <stdexcept>

using namespace tarvokin;

namespace {

const char *const kListFailure = "(GetListaMesajeCuPag/+Api)";

QString stamped(const char *what)
{
    return QString::fromStdString(shortDateLongTime(now())) + what;
}

// A whole number of a list page's member, given as a number or as decimal digits.
std::optional<long long> wholeMember(const nlohmann::json &page, const char *name)
{
    const auto text = anaf_json::memberText(page, name);
    if (!text || text->empty() || text->size() > 15 || text->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(*text);
}

// The page count of a list page: a JSON number or a text of decimal digits, whole and not
// negative.
int pageTotal(const nlohmann::json &page, const std::string &body)
{
    const auto total = wholeMember(page, "numar_total_pagini");
    if (!total || *total > INT_MAX)
        throw std::runtime_error(std::string(kListFailure) +
                                 " Pagina listei de mesaje nu are un numar_total_pagini intreg. Continut = " +
                                 excerpt(body));
    return static_cast<int>(*total);
}

// Why a list page's body is no JSON object: too large to read, or not an object at all.
std::string notAnObject(const std::string &body)
{
    if (const auto tooLarge = anaf_json::sizeRefusal(body))
        return "Pagina listei de mesaje: " + *tooLarge;
    return "Pagina listei de mesaje nu este un obiect JSON. Continut = " + excerpt(body);
}

// ANAF refuses a window whose start lies more than 60 days before the request, or whose end lies
// after it, by its own clock; both refusals end "fata de momentul requestului".
std::optional<std::string> refusedWindow(const std::string &body)
{
    const auto page = anaf_json::parseBounded<nlohmann::json>(body);
    const auto reason = anaf_json::memberText(page, "eroare");
    if (reason && reason->find("fata de momentul requestului") != std::string::npos)
        return reason;
    return std::nullopt;
}

} // namespace

TfMorlidex_Fact::SpvStep TfMorlidex_Fact::askListPage(SpvClock &clock, int nrPag, int &statusCode, std::string &body)
{
    TfProcAnaf &anaf = procAnaf();
    bool retaken = false;
    for (int waits = 0;;) {
        // ANAF refuses a start older than 60 days before the request: a long run moves the start
        // forward by the time it has taken.
        const SpvWindow asked = clock.current();
        std::string statusText;
        anaf.GetListaMesajeCuPagApi(environmentSegment(), asked.start, asked.end, dm_.glEuCuiNum,
                                    std::to_string(nrPag), statusCode, statusText, body);
        if (statusCode == 429) {
            if (waits++ == anaf_rate_limit::maxWaits)
                return SpvStep::LimitHeld;
            if (!waitForAnafLimit(kListFailure))
                return SpvStep::Stopped;
            continue;
        }
        if (statusCode == 200 && !retaken) {
            // ANAF's clock and ours apart (a slow answer of the time service, a machine that slept):
            // the page is asked once more with the time read afresh.
            if (const auto reason = refusedWindow(body)) {
                log(QString(kListFailure) + " " + QString::fromStdString(excerpt(*reason)) +
                    ". Se citeste din nou ora si se cere din nou pagina " + QString::number(nrPag) + ".");
                clock.retake(SpvClock::read(anaf));
                retaken = true;
                continue;
            }
        }
        return SpvStep::Done;
    }
}

std::vector<TfMorlidex_Fact::SpvListed> TfMorlidex_Fact::readListedPage()
{
    std::vector<SpvListed> rows;
    dsTempListaMesaje.close();
    dsTempListaMesaje.open();
    for (dsTempListaMesaje.first(); !dsTempListaMesaje.eof(); dsTempListaMesaje.next()) {
        const db::Query &row = dsTempListaMesaje;
        rows.push_back({row.asString("id"), row.asString("id_solicitare"), row.asString("cif"), row.asString("detalii"),
                        row.asString("tip"), row.asString("data_creare")});
    }
    dsTempListaMesaje.close();
    return rows;
}

void TfMorlidex_Fact::ButtonPreluareMsjSpvClick()
{
    // Pending events run during the download, so this press may come while it runs.
    if (spvDownloadRunning_) {
        log(QStringLiteral("Preluarea mesajelor din SPV este deja in curs; apasarea nu porneste o a doua preluare."));
        return;
    }
    TfProcAnaf &anaf = procAnaf();
    spvDownloadRunning_ = true;
    const auto running = qScopeGuard([this] { spvDownloadRunning_ = false; });
    clearLog();
    int nrPag = 1;
    int total = 1;
    SpvRun run;
    log(stamped(" - Incepe"));

    SpvClock clock = SpvClock::read(anaf);
    // The page routine and the walk read one page through a temporary table of the server session,
    // so the whole run keeps one session.
    const auto session = dm_.conKesp.acquire();

    while (nrPag <= total) {
        log(stamped(" - pagina ") + QString::number(nrPag));
        QCoreApplication::processEvents();
        if (walksStopped_)
            return;
        int statusCode = 0;
        std::string body;
        const SpvStep asked = askListPage(clock, nrPag, statusCode, body);
        if (asked == SpvStep::Stopped)
            return;
        if (asked == SpvStep::LimitHeld) {
            run.limitHeld = true;
            break;
        }
        const int thisPage = nrPag++;
        if (statusCode != 200)
            throw std::runtime_error(std::string(kListFailure) + " StatusCode= " + std::to_string(statusCode) +
                                     ". Eroare = " + excerpt(body));
        const nlohmann::json page = anaf_json::parseBounded<nlohmann::json>(body);
        if (page.is_object() && page.contains("eroare")) {
            const nlohmann::json &reason = page["eroare"];
            throw std::runtime_error(std::string(kListFailure) + " Eroare=" +
                                     excerpt(reason.is_string() ? reason.get<std::string>() : reason.dump()));
        }
        if (page.is_discarded() || !page.is_object())
            throw std::runtime_error(std::string(kListFailure) + " " + notAnObject(body));
        total = pageTotal(page, body);
        // The list's own count of its messages bounds its pages, whatever numar_total_pagini says.
        if (const auto records = wholeMember(page, "numar_total_inregistrari")) {
            run.listTotal = *records;
            const auto perPage = wholeMember(page, "numar_total_inregistrari_per_pagina");
            if (perPage && *perPage > 0) {
                const long long allowed = (*records + *perPage - 1) / *perPage;
                if (total > allowed) {
                    log(QString(kListFailure) + " numar_total_pagini = " + QString::number(total) +
                        ", dar " + QString::number(*records) + " mesaje cate " + QString::number(*perPage) +
                        " pe pagina incap in " + QString::number(allowed) + " pagini; nu se cer mai multe.");
                    total = static_cast<int>(allowed);
                }
            }
        }

        o_efact_umplu_msg.param("plistamesaje").setString(body);
        o_efact_umplu_msg.execute();
        const std::vector<SpvListed> rows = readListedPage();
        std::vector<SpvListed> fresh;
        for (const SpvListed &row : rows)
            if (run.listed.insert({row.id, row.dataCreare}).second)
                fresh.push_back(row);
        if (fresh.empty()) {
            // A page that repeats what was listed (or lists nothing) says nothing of the pages after it.
            log(QString(kListFailure) + " Pagina " + QString::number(thisPage) +
                " nu aduce niciun mesaj nou fata de paginile citite; nu se mai cer alte pagini.");
            break;
        }
        const SpvStep walked = downloadListedMessages(fresh, run);
        if (walked == SpvStep::Stopped)
            return;
        if (walked == SpvStep::LimitHeld) {
            run.limitHeld = true;
            break;
        }
    }
    dsTempListaMesaje.close();

    runFilingStatement(PgSQL_UpdDataNumarXML, "(UpdDataNumarXML) Eroare = ");
    runFilingStatement(PgSQL_InsAnafEfactFurnMsg, "(InsAnafEfactFurnMsg) Eroare = ");
    runFilingStatement(PgSQL_InsAnafEfactMsg, "(InsAnafEfactMsg) Eroare = ");
    logSpvTally(run);

    for (db::Query *list : {&dsDoc, &dsAnafEFactMsg}) {
        if (list->isOpen())
            list->refresh();
        else
            list->open();
    }
    log(stamped(" - Gata"));
}

void TfMorlidex_Fact::logSpvTally(const SpvRun &run)
{
    if (run.taken > 0 || run.failed > 0 || run.limitHeld)
        log("Nr. mesaje preluate = " + QString::number(run.taken));
    else
        log(QStringLiteral("Nu sunt mesaje noi de preluat."));
    // Messages that failed are not among those taken, and a later run asks for them again.
    if (run.failed > 0)
        log("Nr. mesaje nepreluate din cauza erorilor = " + QString::number(run.failed));
    if (!run.limitHeld)
        return;
    log(QStringLiteral("ANAF nu a ridicat limita de apeluri pe minut: nu s-au mai cerut alte mesaje sau pagini."));
    // Those listed and not reached, and those of the pages not asked for, as far as the list told.
    const long long listed = static_cast<long long>(run.listed.size());
    long long left = listed - run.handled;
    if (run.listTotal && *run.listTotal > listed)
        left += *run.listTotal - listed;
    if (run.listTotal || listed > 0)
        log("Nr. mesaje lasate pentru preluarea urmatoare = " + QString::number(left));
    else
        log(QStringLiteral("Lista de mesaje nu a putut fi citita: toate mesajele raman pentru preluarea urmatoare."));
}

bool TfMorlidex_Fact::waitForAnafLimit(const char *operation)
{
    using namespace std::chrono;
    const seconds wait = anaf_rate_limit::waitFor(procAnaf().RESTResponseAnaf.header("Retry-After"));
    log(QString::fromUtf8(operation) + " ANAF a refuzat cererea: limita de apeluri pe minut. Se asteapta pana la " +
        QString::fromStdString(shortDateLongTime(now() + wait)) + ".");
    return anaf_rate_limit::waitKeepingUiAlive(wait, [this] { return walksStopped_; });
}

void TfMorlidex_Fact::runFilingStatement(db::SqlStatement &statement, const char *label)
{
    try {
        statement.execute();
    } catch (const std::exception &failure) {
        log(label + QString::fromUtf8(failure.what()));
    }
}
