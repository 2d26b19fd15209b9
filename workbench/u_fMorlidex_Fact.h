#pragma once
// The supplier-invoice workbench: the self-billed documents of a date range with their e-Factura
// upload state and partner data (dsDoc), the SPV messages stored for the current document
// (dsAnafEFactMsg, a detail of dsDoc), the buttons that act on them and the log Memo1.
//
// One instance lives for the whole run; the main form shows it non-modally and closing it only
// hides it, so its dates, lists, grid settings and log survive until it is shown again.

#include "common/dates.h"
#include "platform/db/query.h"
#include "platform/ui/open_dialog.h"
#include "platform/db/sql_statement.h"
#include "platform/db/stored_proc.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Ui {
class TfMorlidex_Fact;
}
namespace tarvokin::ui {
class AnchorSet;
class DateEdit;
class GridColumn;
class GridTableView;
} // namespace tarvokin::ui
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TdmCon;
class TdmProcAnaf;
class TfDocEfact;
class SpvClock;
class TfProcAnaf;

class TfMorlidex_Fact : public QWidget {
    Q_OBJECT
public:
    // Lists run on dmCon.conKesp; the grids take dmCon's style sheet. Runs FormCreate.
    explicit TfMorlidex_Fact(TdmCon &dmCon, QWidget *parent = nullptr);
    ~TfMorlidex_Fact() override;

    // The ANAF client and its data module, which the handlers that talk to ANAF use; both must
    // outlive the form's use of them. Until set, those handlers fail with std::logic_error.
    void setAnafClient(TfProcAnaf &procAnaf, TdmProcAnaf &dmProcAnaf);
    // The reference-fields form that "Alte informatii XML" shows; it must outlive the form's use
    // of it. Until set, that handler fails with std::logic_error.
    void setDocEfactForm(TfDocEfact &docEfact);

    QLabel *Label1;
    QLabel *LabelMediu;
    // Its text is the environment segment of every ANAF call; disabled, fixed at "prod".
    QComboBox *ComboBoxMediu;
    QGroupBox *GroupBox1;
    QPushButton *ButtonValidareXml;
    QPushButton *ButtonVeziPdf;
    QPushButton *ButtonGenXml;
    QPushButton *ButtonAlteInformatii;
    QLabel *Label2;
    QLabel *Label3;
    // Both take a date typed whole ("02.11.2026", "02112026") besides the calendar and the arrows.
    tarvokin::ui::DateEdit *cxDateEditDataIncep;
    tarvokin::ui::DateEdit *cxDateEditDataSf;
    QPushButton *ButtonCauta;
    QPushButton *ButtonPreluareStari;
    QPushButton *ButtonPreluareMsjSpv;

    // The grids, their columns and models are built on first show (or by ensureGridsBuilt());
    // until then these pointers are null and the lists have no grid.
    QFrame *cxGrid1;
    tarvokin::ui::GridTableView *cxGrid1DBTableView1 = nullptr;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1Btn1 = nullptr;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1data_doc;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1tip_doc;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1nr_doc;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1tip_doc_fel;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1data_incarcare;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1index_incarcare;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1err_incarcare;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1stare;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1data_stare;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1partener;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1data_e_fact;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1adr_cod_iso_tara;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1da_nu_persoana_juridica;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1cod_cci_num;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1da_nu_bugetar;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1val_mon;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1val_mon_tva;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1val_mon_marfa;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1moneda;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1curs;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1data_listare;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1emitent;
    tarvokin::ui::GridColumn *cxGrid1DBTableView1partener_punct_lucru;

    QLabel *Label5;
    QFrame *cxGrid3;
    tarvokin::ui::GridTableView *cxGrid3DBTableView1 = nullptr;
    tarvokin::ui::GridColumn *cxGrid3DBTableView1BtnXmlPdf = nullptr;
    tarvokin::ui::GridColumn *cxGrid3DBTableView1index_incarcare;
    tarvokin::ui::GridColumn *cxGrid3DBTableView1id_mesaj;
    tarvokin::ui::GridColumn *cxGrid3DBTableView1mesaj_data;
    tarvokin::ui::GridColumn *cxGrid3DBTableView1mesaj_tip;
    tarvokin::ui::GridColumn *cxGrid3DBTableView1mesaj_detalii;

    QLabel *Label4;
    QPushButton *ButtonClear;
    QPlainTextEdit *Memo1;

    // The self-billed documents of [pDataIncep, pDataSfarsit] (both days included), newest day
    // first, with their anaf_e_fact row and their partner's data (nulls where those rows are
    // missing). Refreshing keeps the current row on the same document.
    tarvokin::db::Query dsDoc;
    // The messages of dsDoc's current document, newest upload index first.
    tarvokin::db::Query dsAnafEFactMsg;
    // Where "Vezi XML" writes the document's XML; its file name is set before every showing.
    tarvokin::ui::OpenDialog OpenDialog1;

    // The SPV download's components: the routine that turns a list page into temp_lista_mesaje,
    // the page's rows, and the three filing statements run after the last page.
    tarvokin::db::StoredProc o_efact_umplu_msg;
    tarvokin::db::Query dsTempListaMesaje;
    tarvokin::db::SqlStatement PgSQL_UpdDataNumarXML;
    tarvokin::db::SqlStatement PgSQL_InsAnafEfactFurnMsg;
    tarvokin::db::SqlStatement PgSQL_InsAnafEfactMsg;
    // One row when anaf_e_fact_msg_toate holds the message (pIdMesaj, pDataCreare) whole: its XML,
    // its signature and its archive; none otherwise.
    tarvokin::db::Query dsMsgToateStocat;

    // The SPV download's window, both bounds local wall-clock date-times: from the time service's
    // reading t, [t - 60 days + 8 s, t - 1 s]; without one, [now - 60 days + 60 s, now - 60 s].
    // A day is a calendar day of the wall clock; where the window spans the end of summer time
    // (and so lasts an hour more than its wall-clock length), its start moves forward by that hour.
    struct SpvWindow {
        tarvokin::DateTime start, end;
    };
    static SpvWindow spvWindow(std::optional<tarvokin::DateTime> serviceTime, tarvokin::DateTime localNow);
    // The window a page is asked with once `elapsed` has passed since the reading: the start moves
    // forward by that time, so that it never falls more than 60 days before the request; the end
    // stays.
    static SpvWindow spvWindowAfter(const SpvWindow &window, std::chrono::steady_clock::duration elapsed);
    // The time passed since a reading, measured on both clocks: the steady clock stands still while
    // the machine sleeps, and the wall clock can be set back. The larger counts; never negative.
    static std::chrono::steady_clock::duration spvElapsed(std::chrono::steady_clock::duration steady,
                                                          std::chrono::system_clock::duration wall);

    // Builds both grids bound to their lists, unless built already; showing the form does it.
    void ensureGridsBuilt();
    void setVisible(bool visible) override;

    // The start date becomes today minus 30 days, the end date today; run once, at creation.
    void FormCreate();
    // Runs dsDoc with the two dates (refreshed when open, opened otherwise), then the message list
    // likewise. Writes nothing to the log. Refuses, running nothing, while a date edit shows a text
    // that names no date (see DateEdit::checkedDate).
    void ButtonCautaClick();
    void ButtonClearClick();
    // Has ANAF validate the current document's self-billed invoice XML and logs the verdict, then
    // the separator and a blank line. Catches every failure of the validation and logs it.
    void ButtonValidareXmlClick();
    // "Trimite eFact": uploads the current document. Brings a stale upload state up to date, refuses
    // a document that has an upload index unless its state is exactly "nok", validates, asks before
    // sending an XML found not valid, uploads, records a failed upload call in "prod", and
    // refreshes the list. Each refresh finds the pressed document again by its key; when the list
    // no longer holds it, the run stops with a message that says so. The column has one button:
    // AButtonIndex is not consulted.
    void cxGrid1DBTableView1Btn1PropertiesButtonClick(int AButtonIndex);
    // "Preluare stari eFact": asks ANAF for the state of every document of the grid, in the order
    // and through the filter it shows, that has an upload index and a state other than "ok",
    // logging each query. Pending events run before every step.
    void ButtonPreluareStariClick();
    // "Preluare mesaje din SPV (ultimele 60 zile)": downloads the SPV messages of the last 60 days
    // page by page, stores each one, files them in the company database and logs the count.
    // Pending events run before every page and every message, and the program's stop is honoured
    // there; a press of this button meanwhile is answered with a log line and starts nothing. Each
    // page's rows are read into memory before its messages are downloaded, and a message listed
    // twice in one run is downloaded once. A page that fails ends the download; what was stored
    // stays. A page refused because its window fell outside ANAF's 60 days (its clock and ours
    // apart) is asked once more with a fresh reading of the time. Pages stop when one brings no
    // new message or when the list's own count of messages allows no more. In "prod" a message
    // stored whole already is not downloaded again. ANAF's answer 429 is waited out (see
    // anaf_rate_limit.h) and the request asked again; a request still refused after its waits ends
    // the asking, and the run files what it has, saying how many messages were left. Messages that
    // fail are logged and counted apart from those taken.
    void ButtonPreluareMsjSpvClick();
    // The program is ending: a walk in progress (and any started afterwards) stops at its next
    // pause for pending events, without another request and without its closing lines.
    void stopWalks() { walksStopped_ = true; }

    // "Vezi XML": proposes "Morlidex_yyyy.mm.dd_<number without blanks>.xml" in OpenDialog1 and,
    // unless the operator cancels, writes the current document's generated XML (UTF-8, no
    // byte-order mark) to the file chosen and opens it.
    void ButtonGenXmlClick();
    // "Vezi PDF XML": has ANAF render the current document's generated XML and opens the PDF,
    // named after the document number.
    void ButtonVeziPdfClick();
    // The message column: 0 "Vezi XML" writes the current message's XML, with a byte-order mark
    // and a closing CR LF, as <index_incarcare>.xml in the roaming folder and opens it; 1 "Vezi
    // PDF" renders a "FACTURA PRIMITA" message as PDF and opens it; other indexes do nothing.
    // Refuses with "Nu aveti inregistrari." when the message list is empty or closed.
    void cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(int AButtonIndex);
    // Makes dsDoc the master of the reference-fields form and shows that form non-modally,
    // bringing it to the front when it is shown already.
    void ButtonAlteInformatiiClick();

    // The log. Lines are only appended; a CR LF (or a lone CR or LF) in a text starts a new line.
    void log(const QString &text);
    // The separator line of 56 hyphen-minus characters.
    void logSeparator();
    void clearLog();
    static const QString separatorLine;

    // The refusal of the handlers that need documents: throws "Nu aveti inregistrari. Apasati
    // butonul "Cauta"" when dsDoc holds no records (a closed list holds none).
    void requireDocuments() const;

    // The text of ComboBoxMediu: "prod".
    std::string environmentSegment() const;

private:
    // The document kind literal that selects the self-billed invoice XML.
    static constexpr const char *kSelfBilled = "Quenlibar";

    // The key of the document a handler was started on, as it stood in dsDoc.
    struct PressedDocument {
        tarvokin::db::Value dataDoc, tipDoc, nrDoc;
        static PressedDocument of(const tarvokin::db::Query &docs);
    };
    // Refreshes dsDoc and makes the pressed document current again; throws, naming it, when the
    // list no longer holds it.
    void refreshOn(const PressedDocument &pressed);

    void setUpDocumentGrid();
    void setUpMessageGrid();
    void connectHandlers();
    TfProcAnaf &procAnaf() const;
    TdmProcAnaf &dmProcAnaf() const;
    // Runs the validation chosen by the API flag on the current document ("Quenlibar"); an empty
    // list gives empty key values.
    void validateCurrent(bool &validat, std::string &err);
    QString currentNumber() const;
    // One message of an SPV list page, as the walk keeps it.
    struct SpvListed {
        std::string id, idSolicitare, cif, detalii, tip, dataCreare;
    };
    // What one SPV download has done so far.
    struct SpvRun {
        int taken = 0;  // stored by this run
        int failed = 0; // not stored because of an error; a later run asks for them again
        // The messages (id, creation date) listed in this run, and how many of them were dealt
        // with: taken, failed, or skipped as stored already.
        std::set<std::pair<std::string, std::string>> listed;
        long long handled = 0;
        // The list's own count of its messages, from the latest page that gave it.
        std::optional<long long> listTotal;
        // ANAF's limit outlasted the waits of one request: nothing more was asked.
        bool limitHeld = false;
    };
    // How a step that asks ANAF ended.
    enum class SpvStep { Done, LimitHeld, Stopped };
    // Asks for list page `nrPag`, waiting out ANAF's limit and taking the time again once when
    // ANAF refuses the window.
    SpvStep askListPage(SpvClock &clock, int nrPag, int &statusCode, std::string &body);
    // The rows the page routine left in temp_lista_mesaje, read into memory.
    std::vector<SpvListed> readListedPage();
    // Downloads and stores the messages of one page that this run has not listed before, adding
    // them up in `run`.
    SpvStep downloadListedMessages(const std::vector<SpvListed> &rows, SpvRun &run);
    SpvStep downloadMessage(const SpvListed &message, SpvRun &run);
    bool storedWhole(const std::string &idMesaj, const std::string &dataCreare);
    // Logs that ANAF's per-minute limit was met and waits as its last answer asks; false when the
    // walks were stopped meanwhile.
    bool waitForAnafLimit(const char *operation);
    void logSpvTally(const SpvRun &run);
    void runFilingStatement(tarvokin::db::SqlStatement &statement, const char *label);

    std::unique_ptr<Ui::TfMorlidex_Fact> ui_;
    TdmCon &dm_;
    TfProcAnaf *procAnaf_ = nullptr;
    TdmProcAnaf *dmProcAnaf_ = nullptr;
    TfDocEfact *docEfact_ = nullptr;
    bool walksStopped_ = false;
    bool spvDownloadRunning_ = false;
};
