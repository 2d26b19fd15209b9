#include "workbench/u_fDocEfact.h"

#include "ui_u_fDocEfact.h"

#include "anaf/date_time_text.h"
#include "company/u_dmCon.h"
#include "platform/db/field_list.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_date_edit.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/error_display.h"
#include "platform/ui/query_table_model.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>

#include <stdexcept>

using namespace tarvokin;

namespace {

const char *const docEfactSql =
    "select * from doc_efact where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc";

const char *const docEfactFields =
    "data_doc: date, required; tip_doc: text(7), required; nr_doc: text(15), required;"
    "ref_cumparator_bt10, ref_proiect_bt11, ref_contract_bt12, ref_comanda_bt13, ref_disp_vanz_bt14,"
    " ref_aviz_receptie_bt15, ref_aviz_exped_bt16, ref_cerere_of_lot_bt17, ref_id_obiect_facturat_bt18,"
    " ref_contabila_cumparator_bt19, termeni_de_plata_bt20, cump_punct_contact_bt56, cump_tel_contact_bt57,"
    " cump_email_contact_bt58, ref_fact_ant_bt25: long text; ref_fact_ant_bt26: date";

// A field of the master's current record as the heading shows it, a date in the system's short
// date format; "" for a null, a closed or missing master, no current record or no such field.
QString part(const db::Query *master, const char *field)
{
    if (!master || !master->isOpen() || master->currentRow() < 0 || master->fieldIndex(field) < 0)
        return {};
    const db::Value &value = master->value(field);
    if (!value.isNull() && value.kind() == db::FieldKind::Date)
        return QString::fromStdString(shortDate(value.toDate()));
    return ui::QueryTableModel::displayText(value);
}

} // namespace

TfDocEfact::TfDocEfact(TdmCon &dmCon, QWidget *parent)
    : QWidget(parent),
      dsDocEfact(dmCon.conKesp, "dsDocEfact", docEfactSql, db::parseFieldList(docEfactFields)),
      dsouDocEfact(new ui::DataSource(this)),
      dsouMaster(new ui::DataSource(this)),
      ui_(std::make_unique<Ui::TfDocEfact>())
{
    dsDocEfact.param("data_doc").setKind(db::FieldKind::Date);
    dsDocEfact.param("tip_doc").setKind(db::FieldKind::LongText);
    dsDocEfact.param("nr_doc").setKind(db::FieldKind::LongText);
    dsDocEfact.setUpdateTable("doc_efact");
    dsDocEfact.setKeyFields({"data_doc", "tip_doc", "nr_doc"});
    dsDocEfact.setPendingOnMasterChange(db::Query::PendingOnMasterChange::Post);
    dsouDocEfact->setObjectName("dsouDocEfact");
    dsouMaster->setObjectName("dsouMaster");

    // Segoe UI at 12 pixels; Liberation Sans stands in for it here.
    QFont formFont(QStringLiteral("Liberation Sans"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setAttribute(Qt::WA_QuitOnClose, false);
    dsouDocEfact->setQuery(&dsDocEfact);

    connect(dsouMaster, &ui::DataSource::queryChanged, this, [this](db::Query *master) { bindMaster(master); });
    afterExecute_ = dsDocEfact.subscribe([this](const db::QueryEvent &event) {
        if (event.type == db::QueryEvent::Type::Opened || event.type == db::QueryEvent::Type::Refreshed)
            dsDocEfactAfterExecute();
    });
}

void TfDocEfact::ensureEditorsBuilt()
{
    if (LabelPartDoc)
        return;
    ui_->setupUi(this);
    LabelFacturi = ui_->LabelFacturi;
    LabelPartDoc = ui_->LabelPartDoc;
    cxDBNavigator1 = ui_->cxDBNavigator1;
    Label15 = ui_->Label15;
    Label16 = ui_->Label16;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    Label14 = ui_->Label14;
    Label5 = ui_->Label5;
    Label4 = ui_->Label4;
    Label6 = ui_->Label6;
    Label7 = ui_->Label7;
    Label8 = ui_->Label8;
    Label9 = ui_->Label9;
    Label10 = ui_->Label10;
    Label17 = ui_->Label17;
    Label18 = ui_->Label18;
    Label11 = ui_->Label11;
    Label12 = ui_->Label12;
    Label13 = ui_->Label13;

    const struct {
        ui::DbMemo *TfDocEfact::*member;
        ui::DbMemo *editor;
        const char *field;
    } memos[] = {
        {&TfDocEfact::cxDBMemoRefCumparatorBt10, ui_->cxDBMemoRefCumparatorBt10, "ref_cumparator_bt10"},
        {&TfDocEfact::cxDBMemoRefProiectBt11, ui_->cxDBMemoRefProiectBt11, "ref_proiect_bt11"},
        {&TfDocEfact::cxDBMemoRefContractBt12, ui_->cxDBMemoRefContractBt12, "ref_contract_bt12"},
        {&TfDocEfact::cxDBMemoRefComandaBt13, ui_->cxDBMemoRefComandaBt13, "ref_comanda_bt13"},
        {&TfDocEfact::cxDBMemoRefDispVanzBt14, ui_->cxDBMemoRefDispVanzBt14, "ref_disp_vanz_bt14"},
        {&TfDocEfact::cxDBMemoRefAvizReceptieBt15, ui_->cxDBMemoRefAvizReceptieBt15, "ref_aviz_receptie_bt15"},
        {&TfDocEfact::cxDBMemoRefAvizExpedBt16, ui_->cxDBMemoRefAvizExpedBt16, "ref_aviz_exped_bt16"},
        {&TfDocEfact::cxDBMemoRefCerereOfLotBt17, ui_->cxDBMemoRefCerereOfLotBt17, "ref_cerere_of_lot_bt17"},
        {&TfDocEfact::cxDBMemoRefIdObiectFacturatBt18, ui_->cxDBMemoRefIdObiectFacturatBt18,
         "ref_id_obiect_facturat_bt18"},
        {&TfDocEfact::cxDBMemoRefContabilaCumparator_bt19, ui_->cxDBMemoRefContabilaCumparator_bt19,
         "ref_contabila_cumparator_bt19"},
        {&TfDocEfact::cxDBMemoTermeniDePlataBt20, ui_->cxDBMemoTermeniDePlataBt20, "termeni_de_plata_bt20"},
        {&TfDocEfact::cxDBMemoBt25, ui_->cxDBMemoBt25, "ref_fact_ant_bt25"},
        {&TfDocEfact::cxDBMemoCumpPunctContactBt56, ui_->cxDBMemoCumpPunctContactBt56, "cump_punct_contact_bt56"},
        {&TfDocEfact::cxDBMemoCumpTelContact_bt57, ui_->cxDBMemoCumpTelContact_bt57, "cump_tel_contact_bt57"},
        {&TfDocEfact::cxDBMemoCumpEmailContactBt58, ui_->cxDBMemoCumpEmailContactBt58, "cump_email_contact_bt58"},
    };
    for (const auto &memo : memos) {
        this->*memo.member = memo.editor;
        memo.editor->dataBinding()->setFieldName(QString::fromLatin1(memo.field));
        memo.editor->dataBinding()->setDataSource(dsouDocEfact);
    }
    cxDBDateEditBt26 = ui_->cxDBDateEditBt26;
    cxDBDateEditBt26->dataBinding()->setFieldName(QStringLiteral("ref_fact_ant_bt26"));
    cxDBDateEditBt26->dataBinding()->setDataSource(dsouDocEfact);

    using Button = ui::DbNavigator::Button;
    cxDBNavigator1->setVisibleButtons(
        {Button::Insert, Button::Delete, Button::Post, Button::Cancel, Button::Refresh});
    cxDBNavigator1->setDataSource(dsouDocEfact);
    if (dsDocEfact.isOpen())
        dsDocEfactAfterExecute();
}

TfDocEfact::~TfDocEfact()
{
    // The editors and the navigator stop following the query before it goes.
    dsouDocEfact->setQuery(nullptr);
}

void TfDocEfact::bindMaster(db::Query *master)
{
    if (master)
        dsDocEfact.setMaster(*master, {"data_doc", "tip_doc", "nr_doc"});
    else
        dsDocEfact.clearMaster();
}

void TfDocEfact::FormShow()
{
    if (dsDocEfact.isOpen())
        dsDocEfact.refresh();
    else
        dsDocEfact.open();
}

void TfDocEfact::FormClose()
{
    if (dsDocEfact.isEditing())
        throw std::runtime_error("Apasati commit sau cancel.");
}

void TfDocEfact::dsDocEfactAfterExecute()
{
    if (!LabelPartDoc)
        return; // written when the editors are built
    const db::Query *master = dsouMaster->query();
    LabelPartDoc->setText(part(master, "tip_doc") + " nr." + part(master, "nr_doc") + ", din " +
                          part(master, "data_doc") + ", " + part(master, "partener"));
}

void TfDocEfact::setVisible(bool visible)
{
    // Built before the form takes its size and place on the screen.
    if (visible)
        ensureEditorsBuilt();
    QWidget::setVisible(visible);
}

void TfDocEfact::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { FormShow(); })();
}

void TfDocEfact::closeEvent(QCloseEvent *event)
{
    try {
        FormClose();
        event->accept();
    } catch (const std::exception &failure) {
        event->ignore();
        ui::ErrorDisplay::show(failure);
    }
}
