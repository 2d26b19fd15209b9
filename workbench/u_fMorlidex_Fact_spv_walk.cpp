// The SPV download's walk over one page of the message list: each message downloaded and stored
// once, ANAF's per-minute limit waited out, and every failure told apart from a message that was
// stored already.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/u_fProcAnaf.h"
#include "workbench/anaf_rate_limit.h"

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

bool TfMorlidex_Fact::downloadListedMessages(SpvTally &tally)
{
    TfProcAnaf &anaf = procAnaf();
    // Only "prod" stores messages, so only there is one found stored already.
    const bool storing = environmentSegment() == "prod";
    dsTempListaMesaje.close();
    dsTempListaMesaje.open();
    for (dsTempListaMesaje.first(); !dsTempListaMesaje.eof(); dsTempListaMesaje.next()) {
        const db::Query &row = dsTempListaMesaje;
        const std::string id = row.asString("id"), dataCreare = row.asString("data_creare");
        // A message stored whole by an earlier run is not downloaded again: ANAF counts every
        // download of a message against its daily limit.
        if (storing && !id.empty() && storedWhole(id, dataCreare))
            continue;
        for (int waits = 0;; ++waits) {
            int statusCode = 0;
            try {
                std::string statusText, errLaINS;
                anaf.GetMesajToateApi(environmentSegment(), id, row.asString("id_solicitare"), row.asString("cif"),
                                      row.asString("detalii"), row.asString("tip"), dataCreare, "", statusCode,
                                      statusText, errLaINS);
                if (statusCode != 200) {
                    log(QString(kDownload) + " StatusCode=" + QString::number(statusCode));
                    log(QString(kDownload) + " StatusText=" + QString::fromStdString(statusText));
                    ++tally.failed;
                } else if (errLaINS.empty()) {
                    ++tally.taken;
                } else if (!storedWhole(id, dataCreare)) {
                    // Refused for another reason than being stored already (by an earlier run, or
                    // by another operator meanwhile).
                    log(QString(kDownload) + " Mesajul id=" + QString::fromStdString(id) +
                        " nu a putut fi salvat: " + QString::fromStdString(errLaINS));
                    ++tally.failed;
                }
                break;
            } catch (const std::exception &failure) {
                if (statusCode == 429 && waits < anaf_rate_limit::maxWaits) {
                    if (!waitForAnafLimit(kDownload))
                        return false;
                    continue;
                }
                log(QString(kDownload) + " Eroare =" + QString::fromUtf8(failure.what()));
                ++tally.failed;
                break;
            }
        }
    }
    return true;
}
