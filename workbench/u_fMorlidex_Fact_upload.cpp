// Validating and uploading the current document, and following the pressed document through
// the list's refreshes while its upload runs.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "platform/ui/prompter.h"
#include "company/u_dmCon.h"

#include <exception>
#include <optional>
#include <stdexcept>

using namespace tarvokin;

namespace {

QString text(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// The list no longer holds the document a handler was started on.
class DocumentGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current document as the upload and validation read it.
struct CurrentDocument {
    Date dataDoc;
    std::string tipDoc;
    std::string nrDoc;
    bool hasIndex = false;
    std::string stare;
    bool persoanaJuridica = false;

    static CurrentDocument of(const db::Query &docs)
    {
        CurrentDocument d;
        d.dataDoc = docs.asDate("data_doc");
        d.tipDoc = docs.asString("tip_doc");
        d.nrDoc = docs.asString("nr_doc");
        d.hasIndex = !docs.isNull("index_incarcare");
        d.stare = docs.asString("stare");
        d.persoanaJuridica = docs.asBool("da_nu_persoana_juridica");
        return d;
    }
};

} // namespace

QString TfMorlidex_Fact::currentNumber() const
{
    return dsDoc.isOpen() ? text(dsDoc.asString("nr_doc")) : QString();
}

void TfMorlidex_Fact::validateCurrent(bool &validat, std::string &err)
{
    std::optional<Date> dataDoc;
    std::string tipDoc, nrDoc;
    if (dsDoc.isOpen() && dsDoc.currentRow() >= 0) {
        if (!dsDoc.isNull("data_doc"))
            dataDoc = dsDoc.asDate("data_doc");
        tipDoc = dsDoc.asString("tip_doc");
        nrDoc = dsDoc.asString("nr_doc");
    }
    const std::string urlMod = environmentSegment();
    if (dmProcAnaf().glUseAnafAPI)
        procAnaf().Validare_xml_eFactApi(urlMod, dataDoc, tipDoc, nrDoc, kSelfBilled, validat, err);
    else
        procAnaf().Validare_xml_eFact(urlMod, dataDoc, tipDoc, nrDoc, kSelfBilled, validat, err);
}

void TfMorlidex_Fact::ButtonValidareXmlClick()
{
    bool validat = false;
    std::string err;
    try {
        validateCurrent(validat, err);
        if (validat)
            log("Validare XML - nrFact=" + currentNumber() + ", fisierul XML este valid.");
        else
            log("Validare XML - nrFact=" + currentNumber() + ", fisierul XML nu este valid.\r\nErr= " + text(err));
    } catch (const std::exception &failure) {
        log("Validare XML - nrFact=" + currentNumber() + ", err=" + QString::fromUtf8(failure.what()));
    }
    logSeparator();
    log(QStringLiteral(" "));
}

void TfMorlidex_Fact::cxGrid1DBTableView1Btn1PropertiesButtonClick(int)
{
    requireDocuments();
    TfProcAnaf &anaf = procAnaf();
    // Every step acts on the pressed document: after each refresh it is found again by its key.
    const PressedDocument pressed = PressedDocument::of(dsDoc);
    refreshOn(pressed);
    clearLog();
    const std::string urlMod = environmentSegment();

    int statusCode = 0;
    std::string statusText, content;

    // A state other than "ok" may be stale: ask ANAF first. Whatever happens, the run goes on.
    CurrentDocument doc = CurrentDocument::of(dsDoc);
    if (doc.hasIndex && doc.stare != "ok") {
        try {
            anaf.GetStare_eFactApi(urlMod, doc.dataDoc, doc.tipDoc, doc.nrDoc, statusCode, statusText, content);
            if (statusCode == 200) {
                refreshOn(pressed);
                log("Verifficare stare - nrFact=" + currentNumber() + ", stare actualizata. ");
            } else {
                log("Verifficare stare - nrFact=" + currentNumber() + ", err. http, StatusCode=" +
                    QString::number(statusCode) + ". Content=" + text(content));
            }
        } catch (const DocumentGone &) {
            throw;
        } catch (const std::exception &failure) {
            log("Verifficare stare - nrFact=" + currentNumber() + ", err=" + QString::fromUtf8(failure.what()));
        }
    }

    // Sent only without an upload index, or with one whose state is exactly "nok".
    doc = CurrentDocument::of(dsDoc);
    if (doc.hasIndex && doc.stare != "nok")
        throw std::runtime_error("Factura nu se transmite. Transmitem facturile care nu au index de incarcare sau "
                                 "care au index incarcare, dar au stare \"nok\".");

    bool validat = false;
    std::string err;
    try {
        validateCurrent(validat, err);
        if (validat)
            log("Validare XML - nrFact=" + currentNumber() + ", fisierul XML este valid");
        else
            log("Validare XML - nrFact=" + currentNumber() + ", fisierul XML nu este valid. Err= " + text(err));
    } catch (const std::exception &failure) {
        validat = false;
        err.clear();
        log("Validare XML - nrFact=" + currentNumber() + ", err=" + QString::fromUtf8(failure.what()));
    }

    if (!validat &&
        ui::Prompter::confirm("Eroare la validarea xml-ului: " + text(err) + u'\r' + "Se transmite ?") ==
            ui::Prompter::Answer::No)
        return;

    // A failed error record still lets the list show what is stored; its failure leaves after.
    std::exception_ptr recordFailure;
    try {
        anaf.Upload_eFactApi(urlMod, dm_.glEuCuiNum, doc.dataDoc, doc.tipDoc, doc.nrDoc, false,
                             doc.persoanaJuridica, kSelfBilled, statusCode, statusText, content);
        if (statusCode == 200) {
            log("Trimitere XML - nrFact=" + currentNumber() + ", a primit indexIncarcare. Raspuns=" + text(content));
        } else {
            log("Trimitere XML - nrFact=" + currentNumber() + ", err. http, StatusCode=" + QString::number(statusCode));
            log("Trimitere XML - nrFact=" + currentNumber() + ", content=" + text(content));
        }
    } catch (const std::exception &failure) {
        log("Trimitere XML - nrFact=" + currentNumber() + ", err=" + QString::fromUtf8(failure.what()));
        if (urlMod == "prod") {
            try {
                anaf.Anaf_eFact_upsert(doc.dataDoc, doc.tipDoc, doc.nrDoc, "", "", failure.what());
            } catch (...) {
                recordFailure = std::current_exception();
            }
        }
    }
    try {
        refreshOn(pressed);
    } catch (const DocumentGone &) {
        if (!recordFailure)
            throw;
    }
    if (recordFailure)
        std::rethrow_exception(recordFailure);
}

TfMorlidex_Fact::PressedDocument TfMorlidex_Fact::PressedDocument::of(const db::Query &docs)
{
    return {docs.value("data_doc"), docs.value("tip_doc"), docs.value("nr_doc")};
}

void TfMorlidex_Fact::refreshOn(const PressedDocument &pressed)
{
    // A refresh that no longer finds the document leaves the list on another one: stop before
    // anything is done to that one.
    dsDoc.refresh();
    if (!dsDoc.locate({{"data_doc", pressed.dataDoc}, {"tip_doc", pressed.tipDoc}, {"nr_doc", pressed.nrDoc}}))
        throw DocumentGone("Factura nrFact=" + pressed.nrDoc.toString() +
                           " nu mai este in lista; nu se mai face nimic pentru ea.");
}
