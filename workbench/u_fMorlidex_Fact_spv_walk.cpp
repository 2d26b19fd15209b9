// The SPV download's walk over one page of the message list, read into memory first: each message
// downloaded and stored once, ANAF's per-minute limit waited out, and every failure told apart
// from a message that was stored already.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/u_fProcAnaf.h"
#include "common/text.h"
#include "workbench/anaf_rate_limit.h"

#include <QCoreApplication>

#include <exception>

using namespace tarvokin;

namespace {

const char *const kDownload = "(GetMesajToate/+Api)";

} // namespace

bool TfMorlidex_Fact::storedWhole(const std::string &idMesaj, const std::string &dataCreare)
{
    dsMsgToateStocat.close();
    dsMsgToateStocat.param("pIdMesaj").setString(idMesaj);
    dsMsgToateStocat.param("pDataCreare").setString(dataCreare);
    dsMsgToateStocat.open();
    const bool stored = !dsMsgToateStocat.eof();
    dsMsgToateStocat.close();
    return stored;
}

TfMorlidex_Fact::SpvStep TfMorlidex_Fact::downloadListedMessages(const std::vector<SpvListed> &rows, SpvRun &run)
{
    // Only "prod" stores messages, so only there is one found stored already.
    const bool storing = environmentSegment() == "prod";
    for (const SpvListed &message : rows) {
        // The window repaints and the program's stop is heard between messages, not only between
        // pages: a page of 500 downloads takes minutes at ANAF.
        QCoreApplication::processEvents();
        if (walksStopped_)
            return SpvStep::Stopped;
        // A message stored whole by an earlier run is not downloaded again: ANAF counts every
        // download of a message against its daily limit.
        if (storing && !message.id.empty() && storedWhole(message.id, message.dataCreare)) {
            ++run.handled;
            continue;
        }
        const SpvStep step = downloadMessage(message, run);
        if (step != SpvStep::Done)
            return step;
        ++run.handled;
    }
    return SpvStep::Done;
}

TfMorlidex_Fact::SpvStep TfMorlidex_Fact::downloadMessage(const SpvListed &message, SpvRun &run)
{
    TfProcAnaf &anaf = procAnaf();
    for (int waits = 0;; ++waits) {
        int statusCode = 0;
        try {
            std::string statusText, errLaINS;
            anaf.GetMesajToateApi(environmentSegment(), message.id, message.idSolicitare, message.cif, message.detalii,
                                  message.tip, message.dataCreare, "", statusCode, statusText, errLaINS);
            if (statusCode != 200) {
                log(QString(kDownload) + " StatusCode=" + QString::number(statusCode));
                log(QString(kDownload) + " StatusText=" + QString::fromStdString(excerpt(statusText)));
                ++run.failed;
            } else if (errLaINS.empty()) {
                ++run.taken;
            } else if (!storedWhole(message.id, message.dataCreare)) {
                // Refused for another reason than being stored already (by an earlier run, or
                // by another operator meanwhile).
                log(QString(kDownload) + " Mesajul id=" + QString::fromStdString(message.id) +
                    " nu a putut fi salvat: " + QString::fromStdString(excerpt(errLaINS)));
                ++run.failed;
            }
            return SpvStep::Done;
        } catch (const std::exception &failure) {
            if (statusCode == 429 && waits < anaf_rate_limit::maxWaits) {
                if (!waitForAnafLimit(kDownload))
                    return SpvStep::Stopped;
                continue;
            }
            log(QString(kDownload) + " Eroare =" + QString::fromStdString(excerpt(failure.what())));
            // A limit that outlasted the waits ends the asking: every later request would meet it
            // too. The message is left for the next run, not counted as failed.
            if (statusCode == 429)
                return SpvStep::LimitHeld;
            ++run.failed;
            return SpvStep::Done;
        }
    }
}
