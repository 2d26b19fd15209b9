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

    // Builds the form's controls (labels, editors, navigator) bound to dsouDocEfact, unless built
    // already; showing the form does it. Until then every control pointer below is null.
    void ensureEditorsBuilt();
    void setVisible(bool visible) override;

    QLabel *LabelFacturi = nullptr;
    // Names the master's current document: "<tip_doc> nr.<nr_doc>, din <data_doc>, <partener>".
    QLabel *LabelPartDoc = nullptr;
    tarvokin::ui::DbNavigator *cxDBNavigator1 = nullptr;
    QLabel *Label15 = nullptr;
    QLabel *Label16 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label14 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label17 = nullptr;
    QLabel *Label18 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label13 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefCumparatorBt10 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefProiectBt11 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefContractBt12 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefComandaBt13 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefDispVanzBt14 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefAvizReceptieBt15 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefAvizExpedBt16 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefCerereOfLotBt17 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefIdObiectFacturatBt18 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoRefContabilaCumparator_bt19 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoTermeniDePlataBt20 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoBt25 = nullptr;
    tarvokin::ui::DbDateEdit *cxDBDateEditBt26 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoCumpPunctContactBt56 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoCumpTelContact_bt57 = nullptr;
    tarvokin::ui::DbMemo *cxDBMemoCumpEmailContactBt58 = nullptr;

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
    // After every run of dsDocEfact: writes the heading from the master's current record (once the
    // controls are built).
    void dsDocEfactAfterExecute();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void bindMaster(tarvokin::db::Query *master);

    std::unique_ptr<Ui::TfDocEfact> ui_;
    tarvokin::db::Subscription afterExecute_;
};
