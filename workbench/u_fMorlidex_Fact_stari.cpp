// "Preluare stari eFact": the walk over the document grid that brings upload states up to date.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/u_fProcAnaf.h"
#include "common/text.h"
#include "platform/ui/grid_table_view.h"

#include <QCoreApplication>

#include <exception>

using namespace tarvokin;

void TfMorlidex_Fact::ButtonPreluareStariClick()
{
    requireDocuments();
    TfProcAnaf &anaf = procAnaf();
    clearLog();
    log(QStringLiteral("Incepe verificare stare"));
    logSeparator();
    dsDoc.refresh();

    // The step count is fixed here. Pending events run at every step, so whatever the operator
    // presses runs inside the walk (a search, another walk); the walk then goes on from the row
    // that is current by then.
    ensureGridsBuilt();
    ui::GridTableView *grid = cxGrid1DBTableView1;
    grid->goToFirstRow();
    const int steps = grid->filteredRecordCount();
    for (int step = 0; step < steps; ++step) {
        QCoreApplication::processEvents();
        if (walksStopped_)
            return;
        if (!dsDoc.isNull("index_incarcare") && dsDoc.asString("stare") != "ok") {
            const std::string nrDoc = dsDoc.asString("nr_doc");
            const QString prefix = "nrFact=" + QString::fromStdString(nrDoc);
            try {
                int statusCode = 0;
                std::string statusText, content;
                anaf.GetStare_eFactApi(environmentSegment(), dsDoc.asDate("data_doc"), dsDoc.asString("tip_doc"),
                                       nrDoc, statusCode, statusText, content);
                if (statusCode == 200) {
                    log(prefix + ", stare actualizata");
                } else {
                    log(prefix + ", err. http, StatusCode=" + QString::number(statusCode));
                    log(prefix + ", content=" + QString::fromStdString(excerpt(content)));
                }
            } catch (const std::exception &failure) {
                log(prefix + ", err=" + QString::fromUtf8(failure.what()));
            }
            logSeparator();
        }
        grid->goToNextRow();
    }
    dsDoc.refresh();
    log(QStringLiteral("Sfarsit verificare stare"));
}
