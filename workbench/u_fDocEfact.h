#pragma once
// The reference-fields form: a document's optional e-invoice references and buyer contact
// (business terms BT-10 to BT-20, BT-25, BT-26 and BT-56 to BT-58), kept in its doc_efact row.
//
// One instance lives for the whole run, hidden until the workbench's "Alte informatii XML" binds
// dsouMaster to the workbench's document list and shows it. dsDocEfact is a detail of that list:
// it follows the current document also while the form is hidden, and a new row takes the
// document's key. A change still pending when the workbench moves to another document (or
// re-runs its list) is posted first; when that post fails, the form stays on the document the
// change belongs to, with the change pending, and follows the list again once it is posted or
// cancelled.

#include "platform/db/query.h"
#include "platform/db/subscription.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TfDocEfact;
}
namespace tarvokin::ui {
class DataSource;
class DbDateEdit;
class DbMemo;
class DbNavigator;
} // namespace tarvokin::ui
class QLabel;
class TdmCon;

class TfDocEfact : public QWidget {
    Q_OBJECT
public:
    // dsDocEfact runs on dmCon.conKesp; created hidden, with dsDocEfact closed and no master.
    explicit TfDocEfact(TdmCon &dmCon, QWidget *parent = nullptr);
    ~TfDocEfact() override;

    QLabel *LabelFacturi;
    // Names the master's current document: "<tip_doc> nr.<nr_doc>, din <data_doc>, <partener>".
    QLabel *LabelPartDoc;
    tarvokin::ui::DbNavigator *cxDBNavigator1;
    QLabel *Label15;
    QLabel *Label16;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label14;
    QLabel *Label5;
    QLabel *Label4;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QLabel *Label17;
    QLabel *Label18;
    QLabel *Label11;
    QLabel *Label12;
    QLabel *Label13;
    tarvokin::ui::DbMemo *cxDBMemoRefCumparatorBt10;
    tarvokin::ui::DbMemo *cxDBMemoRefProiectBt11;
    tarvokin::ui::DbMemo *cxDBMemoRefContractBt12;
    tarvokin::ui::DbMemo *cxDBMemoRefComandaBt13;
    tarvokin::ui::DbMemo *cxDBMemoRefDispVanzBt14;
    tarvokin::ui::DbMemo *cxDBMemoRefAvizReceptieBt15;
    tarvokin::ui::DbMemo *cxDBMemoRefAvizExpedBt16;
    tarvokin::ui::DbMemo *cxDBMemoRefCerereOfLotBt17;
    tarvokin::ui::DbMemo *cxDBMemoRefIdObiectFacturatBt18;
    tarvokin::ui::DbMemo *cxDBMemoRefContabilaCumparator_bt19;
    tarvokin::ui::DbMemo *cxDBMemoTermeniDePlataBt20;
    tarvokin::ui::DbMemo *cxDBMemoBt25;
    tarvokin::ui::DbDateEdit *cxDBDateEditBt26;
    tarvokin::ui::DbMemo *cxDBMemoCumpPunctContactBt56;
    tarvokin::ui::DbMemo *cxDBMemoCumpTelContact_bt57;
    tarvokin::ui::DbMemo *cxDBMemoCumpEmailContactBt58;

    // The document's doc_efact row (at most one: the key is the document's), written back to
    // doc_efact by the document key.
    tarvokin::db::Query dsDocEfact;
    // Serves the editors and the navigator; typing starts the edit.
    tarvokin::ui::DataSource *dsouDocEfact;
    // The master of dsDocEfact: none until "Alte informatii XML" names the workbench's list.
    tarvokin::ui::DataSource *dsouMaster;

    // The form goes from hidden to visible: refreshes dsDocEfact when open, else opens it.
    void FormShow();
    // Throws "Apasati commit sau cancel." while dsDocEfact is in editing or has a new row
    // pending; the close is then abandoned and the change stays as it was.
    void FormClose();
    // After every run of dsDocEfact: writes the heading from the master's current record.
    void dsDocEfactAfterExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindMaster(tarvokin::db::Query *master);

    std::unique_ptr<Ui::TfDocEfact> ui_;
    tarvokin::db::Subscription afterExecute_;
};
