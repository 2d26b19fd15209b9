// "Preluare mesaje din SPV (ultimele 60 zile)": the SPV download and the filing of its messages.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/anaf_json.h"
#include "anaf/date_time_text.h"
#include "anaf/u_fProcAnaf.h"
#include "common/unix_time.h"
#include "company/u_dmCon.h"
#include "workbench/anaf_rate_limit.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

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

// The page count of a list page: a JSON number or a text of decimal digits, whole and not
// negative.
int pageTotal(const nlohmann::json &page, const std::string &body)
{
    const auto refuse = [&body]() {
        return std::runtime_error(std::string(kListFailure) +
                                  " Pagina listei de mesaje nu are un numar_total_pagini intreg. Continut = " + body);
    };
    const auto found = page.find("numar_total_pagini");
    if (found == page.end())
        throw refuse();
    if (found->is_number_unsigned()) {
        const auto total = found->get<unsigned long long>();
        if (total > INT_MAX)
            throw refuse();
        return static_cast<int>(total);
    }
    if (!found->is_string())
        throw refuse(); // negative, fractional, or not a number at all
    const std::string text = found->get<std::string>();
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw refuse();
    return std::stoi(text);
}

// The time service reads the clock of Europe/Bucharest, while the list's bounds are taken as the
// machine's own wall-clock time: the reading is carried over to the machine's zone, which changes
// nothing on a workstation set to Romanian time. Without the zone's rules the reading stays as it is.
DateTime bucharestToLocal(DateTime bucharest)
{
    using namespace std::chrono;
    const QTimeZone zone("Europe/Bucharest");
    if (!zone.isValid())
        return bucharest;
    const auto days = floor<std::chrono::days>(bucharest);
    const year_month_day ymd{days};
    const hh_mm_ss<microseconds> time{bucharest - days};
    const QDateTime there(QDate(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())),
                          QTime(int(time.hours().count()), int(time.minutes().count()),
                                int(time.seconds().count())),
                          zone);
    const QDateTime here = there.toLocalTime();
    const QDate d = here.date();
    const QTime t = here.time();
    return makeDateTime(Date{year{d.year()} / d.month() / d.day()}, t.hour(), t.minute(), t.second()) +
           time.subseconds();
}

} // namespace

TfMorlidex_Fact::SpvWindow TfMorlidex_Fact::spvWindow(std::optional<DateTime> serviceTime, DateTime localNow)
{
    using namespace std::chrono;
    SpvWindow window;
    if (serviceTime) {
        window.end = *serviceTime - milliseconds(1000);
        window.start = window.end - days(60) + milliseconds(9000);
    } else {
        window.start = localNow - days(60) + milliseconds(60000);
        window.end = localNow - milliseconds(60000);
    }
    // Sixty calendar days back across the end of summer time last an hour longer than sixty days,
    // and ANAF refuses a start older than that: the start then moves forward by the difference.
    const auto wallSpan = duration_cast<seconds>(window.end - window.start);
    const auto elapsed = seconds(unixSecondsOf(window.end) - unixSecondsOf(window.start));
    if (elapsed > wallSpan)
        window.start += elapsed - wallSpan;
    return window;
}

TfMorlidex_Fact::SpvWindow TfMorlidex_Fact::spvWindowAfter(const SpvWindow &window,
                                                           std::chrono::steady_clock::duration elapsed)
{
    using namespace std::chrono;
    SpvWindow moved = window;
    if (elapsed > steady_clock::duration::zero())
        moved.start += ceil<microseconds>(elapsed);
    return moved;
}

void TfMorlidex_Fact::ButtonPreluareMsjSpvClick()
{
    TfProcAnaf &anaf = procAnaf();
    clearLog();
    int nrPag = 1;
    int total = 1;
    SpvTally tally;
    log(stamped(" - Incepe"));

    // A time service that fails or gives no reading leaves the window to the local clock.
    std::optional<DateTime> serviceTime;
    try {
        DateTime reading;
        if (anaf.GetDateTime_Timeapi(reading))
            serviceTime = bucharestToLocal(reading);
    } catch (const std::exception &) {
    }
    const SpvWindow window = spvWindow(serviceTime, now());
    const auto windowTaken = std::chrono::steady_clock::now();
    // The page routine and the walk read one page through a temporary table of the server session,
    // so the whole run keeps one session.
    const auto session = dm_.conKesp.acquire();

    while (nrPag <= total) {
        log(stamped(" - pagina ") + QString::number(nrPag));
        QCoreApplication::processEvents();
        if (walksStopped_)
            return;
        int statusCode = 0;
        std::string statusText, body;
        for (int waits = 0;; ++waits) {
            // ANAF refuses a start older than 60 days before the request: a long run moves the start
            // forward by the time it has taken. The end stays, so no newer message shifts the pages.
            const SpvWindow asked = spvWindowAfter(window, std::chrono::steady_clock::now() - windowTaken);
            anaf.GetListaMesajeCuPagApi(environmentSegment(), asked.start, asked.end, dm_.glEuCuiNum,
                                        std::to_string(nrPag), statusCode, statusText, body);
            if (statusCode != 429 || waits == anaf_rate_limit::maxWaits)
                break;
            if (!waitForAnafLimit(kListFailure))
                return;
        }
        ++nrPag;
        if (statusCode != 200)
            throw std::runtime_error(std::string(kListFailure) + " StatusCode= " + std::to_string(statusCode) +
                                     ". Eroare = " + body);
        const nlohmann::json page = anaf_json::parseBounded<nlohmann::json>(body);
        if (page.is_object() && page.contains("eroare")) {
            const nlohmann::json &reason = page["eroare"];
            throw std::runtime_error(std::string(kListFailure) +
                                     " Eroare=" + (reason.is_string() ? reason.get<std::string>() : reason.dump()));
        }
        if (page.is_discarded() || !page.is_object())
            throw std::runtime_error(std::string(kListFailure) +
                                     " Pagina listei de mesaje nu este un obiect JSON. Continut = " + body);
        total = pageTotal(page, body);

        o_efact_umplu_msg.param("plistamesaje").setString(body);
        o_efact_umplu_msg.execute();
        if (!downloadListedMessages(tally))
            return;
    }
    dsTempListaMesaje.close();

    runFilingStatement(PgSQL_UpdDataNumarXML, "(UpdDataNumarXML) Eroare = ");
    runFilingStatement(PgSQL_InsAnafEfactFurnMsg, "(InsAnafEfactFurnMsg) Eroare = ");
    runFilingStatement(PgSQL_InsAnafEfactMsg, "(InsAnafEfactMsg) Eroare = ");

    if (tally.taken > 0 || tally.failed > 0)
        log("Nr. mesaje preluate = " + QString::number(tally.taken));
    else
        log(QStringLiteral("Nu sunt mesaje noi de preluat."));
    // Messages that failed are not among those taken, and a later run asks for them again.
    if (tally.failed > 0)
        log("Nr. mesaje nepreluate din cauza erorilor = " + QString::number(tally.failed));

    for (db::Query *list : {&dsDoc, &dsAnafEFactMsg}) {
        if (list->isOpen())
            list->refresh();
        else
            list->open();
    }
    log(stamped(" - Gata"));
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
