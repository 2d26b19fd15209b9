#include "workbench/u_fMorlidex_Fact.h"

#include "ui_u_fMorlidex_Fact.h"

#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "platform/db/field_list.h"
#include "platform/ui/anchor_set.h"
#include "platform/ui/data_source.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/error_display.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_table_view.h"
#include "company/u_dmCon.h"
#include "workbench/u_fDocEfact.h"
#include "workbench/spv_filing_sql.h"

#include <QComboBox>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include <stdexcept>

using namespace tarvokin;

namespace {

const char *const docSql =
    "select doc.data_doc, doc.tip_doc, doc.nr_doc, doc.tip_doc_fel, doc.partener, doc.partener_punct_lucru,"
    " doc.val_mon, doc.val_mon_tva, doc.val_mon_marfa, doc.moneda, doc.curs, doc.data_listare, doc.emitent,"
    " anaf_e_fact.data_incarcare, anaf_e_fact.index_incarcare, anaf_e_fact.err_incarcare, anaf_e_fact.stare,"
    " anaf_e_fact.data_stare,"
    " REGEXP_REPLACE(partener.cod_cci,'[^0-9]','','g') as cod_cci_num, partener.adr_cod_iso_tara,"
    " partener.da_nu_persoana_juridica, partener.da_nu_bugetar, partener.data_e_fact"
    " from doc"
    " left outer join anaf_e_fact on doc.data_doc = anaf_e_fact.data_doc and doc.tip_doc = anaf_e_fact.tip_doc"
    " and doc.nr_doc = anaf_e_fact.nr_doc"
    " left outer join partener on doc.partener = partener.partener"
    " where doc.data_doc between :pDataIncep and :pDataSfarsit"
    " and doc.tip_doc = 'FactFI'"
    " and (doc.tip_doc_fel = 'Autofacturare'"
    " or (doc.tip_doc_fel = 'Contracte' and substring(doc.nr_doc from 1 for 2) = 'DA'))"
    " order by doc.data_doc desc, doc.tip_doc, doc.nr_doc desc";

const char *const docFields =
    "data_doc: date, required; tip_doc: text(7), required; nr_doc: text(15), required; tip_doc_fel: text(15);"
    "partener: text(100); partener_punct_lucru: text(50); val_mon, val_mon_tva, val_mon_marfa: float;"
    "moneda: text(3), required; curs: float; data_listare: date-time; emitent: text(100);"
    "data_incarcare, index_incarcare, err_incarcare, stare: long text, read-only; data_stare: date-time, read-only;"
    "cod_cci_num, adr_cod_iso_tara: long text, read-only;"
    "da_nu_persoana_juridica, da_nu_bugetar: Boolean, read-only, required; data_e_fact: date, read-only";

const char *const messageSql =
    "select * from anaf_e_fact_msg"
    " where data_doc = :data_doc and tip_doc = :tip_doc and nr_doc = :nr_doc"
    " order by index_incarcare desc";

const char *const messageFields =
    "data_doc: date, required; tip_doc: text(7), required; nr_doc: text(15), required; id_mesaj: long text, required;"
    "mesaj, mesaj_detalii, mesaj_tip, mesaj_semnatura, index_incarcare, mesaj_data: long text; mesaj_zip: bytes";

Date toDate(const QDate &date)
{
    return Date{std::chrono::year(date.year()), std::chrono::month(static_cast<unsigned>(date.month())),
                std::chrono::day(static_cast<unsigned>(date.day()))};
}

} // namespace

const QString TfMorlidex_Fact::separatorLine = QString(56, u'-');

TfMorlidex_Fact::TfMorlidex_Fact(TdmCon &dmCon, QWidget *parent)
    : QWidget(parent),
      dsDoc(dmCon.conKesp, "dsDoc", docSql, db::parseFieldList(docFields)),
      dsAnafEFactMsg(dmCon.conKesp, "dsAnafEFactMsg", messageSql, db::parseFieldList(messageFields)),
      OpenDialog1(this),
      o_efact_umplu_msg(dmCon.conKesp, "o_efact_umplu_msg", "SELECT * FROM o_efact_umplu_msg(:plistamesaje)"),
      dsTempListaMesaje(dmCon.conKesp, "dsTempListaMesaje", "select * from temp_lista_mesaje",
                        db::parseFieldList("data_creare, cif, id_solicitare, detalii, tip, id: long text")),
      PgSQL_UpdDataNumarXML(dmCon.conKesp, "PgSQL_UpdDataNumarXML", spvfiling::updDataNumarXml),
      PgSQL_InsAnafEfactFurnMsg(dmCon.conKesp, "PgSQL_InsAnafEfactFurnMsg", spvfiling::insAnafEfactFurnMsg),
      PgSQL_InsAnafEfactMsg(dmCon.conKesp, "PgSQL_InsAnafEfactMsg", spvfiling::insAnafEfactMsg),
      dsMsgToateStocat(dmCon.conKesp, "dsMsgToateStocat",
                       "select msg_id from anaf_e_fact_msg_toate where msg_id = :pIdMesaj"
                       " and msg_data_creare = :pDataCreare and msg_factura_xml is not null"
                       " and msg_semnatura_xml is not null and msg_zip is not null"),
      ui_(std::make_unique<Ui::TfMorlidex_Fact>()),
      dm_(dmCon)
{
    dsDoc.param("pDataIncep").setKind(db::FieldKind::Date);
    dsDoc.param("pDataSfarsit").setKind(db::FieldKind::Date);
    dsDoc.setKeyFields({"data_doc", "tip_doc", "nr_doc"});
    dsAnafEFactMsg.param("data_doc").setKind(db::FieldKind::Date);
    dsAnafEFactMsg.param("tip_doc").setKind(db::FieldKind::LongText);
    dsAnafEFactMsg.param("nr_doc").setKind(db::FieldKind::LongText);
    dsAnafEFactMsg.setKeyFields({"data_doc", "tip_doc", "nr_doc", "id_mesaj"});
    dsAnafEFactMsg.setMaster(dsDoc, {"data_doc", "tip_doc", "nr_doc"});
    o_efact_umplu_msg.param("plistamesaje").setKind(db::FieldKind::LongText);
    dsMsgToateStocat.param("pIdMesaj").setKind(db::FieldKind::LongText);
    dsMsgToateStocat.param("pDataCreare").setKind(db::FieldKind::LongText);

    // Segoe UI at 12 pixels on the form's own controls; Liberation Sans stands in for it here. Set
    // before the controls are made, so that they lay out their text once, in this font.
    QFont formFont(QStringLiteral("Liberation Sans"));
    formFont.setPixelSize(12);
    setFont(formFont);
    ui_->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);

    Label1 = ui_->Label1;
    LabelMediu = ui_->LabelMediu;
    ComboBoxMediu = ui_->ComboBoxMediu;
    GroupBox1 = ui_->GroupBox1;
    ButtonValidareXml = ui_->ButtonValidareXml;
    ButtonVeziPdf = ui_->ButtonVeziPdf;
    ButtonGenXml = ui_->ButtonGenXml;
    ButtonAlteInformatii = ui_->ButtonAlteInformatii;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    cxDateEditDataIncep = ui_->cxDateEditDataIncep;
    cxDateEditDataSf = ui_->cxDateEditDataSf;
    ButtonCauta = ui_->ButtonCauta;
    ButtonPreluareStari = ui_->ButtonPreluareStari;
    ButtonPreluareMsjSpv = ui_->ButtonPreluareMsjSpv;
    cxGrid1 = ui_->cxGrid1;
    Label5 = ui_->Label5;
    cxGrid3 = ui_->cxGrid3;
    Label4 = ui_->Label4;
    ButtonClear = ui_->ButtonClear;
    Memo1 = ui_->Memo1;

    auto *anchors = new ui::AnchorSet(this);
    anchors->add(cxGrid1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    anchors->add(Label5, Qt::LeftEdge | Qt::BottomEdge);
    anchors->add(cxGrid3, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    anchors->add(Label4, Qt::LeftEdge | Qt::BottomEdge);
    anchors->add(ButtonClear, Qt::LeftEdge | Qt::BottomEdge);
    anchors->add(Memo1, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    connectHandlers();
    FormCreate();
}

TfMorlidex_Fact::~TfMorlidex_Fact()
{
    // The grids stop following the lists before the lists go.
    if (cxGrid1DBTableView1) {
        cxGrid1DBTableView1->setQuery(nullptr);
        cxGrid3DBTableView1->setQuery(nullptr);
    }
}

void TfMorlidex_Fact::ensureGridsBuilt()
{
    if (cxGrid1DBTableView1)
        return;
    cxGrid1DBTableView1 = new ui::GridTableView(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->layout()->addWidget(cxGrid1DBTableView1);
    cxGrid3DBTableView1 = new ui::GridTableView(cxGrid3);
    cxGrid3DBTableView1->setObjectName(QStringLiteral("cxGrid3DBTableView1"));
    cxGrid3->layout()->addWidget(cxGrid3DBTableView1);
    setUpDocumentGrid();
    setUpMessageGrid();
    using ui::guarded;
    connect(cxGrid1DBTableView1Btn1, &ui::GridColumn::buttonClick, this,
            guarded([this](int AButtonIndex) { cxGrid1DBTableView1Btn1PropertiesButtonClick(AButtonIndex); }));
    connect(cxGrid3DBTableView1BtnXmlPdf, &ui::GridColumn::buttonClick, this,
            guarded([this](int AButtonIndex) { cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(AButtonIndex); }));
}

void TfMorlidex_Fact::setVisible(bool visible)
{
    // Built before the form shows, so that the grids show with it.
    if (visible)
        ensureGridsBuilt();
    QWidget::setVisible(visible);
}

void TfMorlidex_Fact::setUpDocumentGrid()
{
    ui::GridTableView *view = cxGrid1DBTableView1;
    const QString prefix = QStringLiteral("cxGrid1DBTableView1");
    // Name suffix (also the field, except for the button column), caption, width.
    struct ColumnLayout {
        ui::GridColumn *TfMorlidex_Fact::*member;
        const char *field;
        const char *caption;
        int width;
    } columns[] = {
        {&TfMorlidex_Fact::cxGrid1DBTableView1data_doc, "data_doc", "", 65},
        {&TfMorlidex_Fact::cxGrid1DBTableView1tip_doc, "tip_doc", "", 57},
        {&TfMorlidex_Fact::cxGrid1DBTableView1nr_doc, "nr_doc", "", 87},
        {&TfMorlidex_Fact::cxGrid1DBTableView1tip_doc_fel, "tip_doc_fel", "", 87},
        {&TfMorlidex_Fact::cxGrid1DBTableView1data_incarcare, "data_incarcare", "", 103},
        {&TfMorlidex_Fact::cxGrid1DBTableView1index_incarcare, "index_incarcare", "", 101},
        {&TfMorlidex_Fact::cxGrid1DBTableView1err_incarcare, "err_incarcare", "", 121},
        {&TfMorlidex_Fact::cxGrid1DBTableView1stare, "stare", "", 90},
        {&TfMorlidex_Fact::cxGrid1DBTableView1data_stare, "data_stare", "", 90},
        {&TfMorlidex_Fact::cxGrid1DBTableView1partener, "partener", "", 231},
        {&TfMorlidex_Fact::cxGrid1DBTableView1data_e_fact, "data_e_fact", "", 85},
        {&TfMorlidex_Fact::cxGrid1DBTableView1adr_cod_iso_tara, "adr_cod_iso_tara", "tara", 38},
        {&TfMorlidex_Fact::cxGrid1DBTableView1da_nu_persoana_juridica, "da_nu_persoana_juridica", "juridica", 30},
        {&TfMorlidex_Fact::cxGrid1DBTableView1cod_cci_num, "cod_cci_num", "CUI/CNP", 122},
        {&TfMorlidex_Fact::cxGrid1DBTableView1da_nu_bugetar, "da_nu_bugetar", "bugetar", 56},
        {&TfMorlidex_Fact::cxGrid1DBTableView1val_mon, "val_mon", "valMon", 90},
        {&TfMorlidex_Fact::cxGrid1DBTableView1val_mon_tva, "val_mon_tva", "valMonTva", 100},
        {&TfMorlidex_Fact::cxGrid1DBTableView1val_mon_marfa, "val_mon_marfa", "valMonMarfa", 100},
        {&TfMorlidex_Fact::cxGrid1DBTableView1moneda, "moneda", "", 54},
        {&TfMorlidex_Fact::cxGrid1DBTableView1curs, "curs", "", 51},
        {&TfMorlidex_Fact::cxGrid1DBTableView1data_listare, "data_listare", "dataListare", 80},
        {&TfMorlidex_Fact::cxGrid1DBTableView1emitent, "emitent", "", 100},
        {&TfMorlidex_Fact::cxGrid1DBTableView1partener_punct_lucru, "partener_punct_lucru", "", 0},
    };

    // The upload column: unbound, one button.
    cxGrid1DBTableView1Btn1 = view->addColumn(prefix + "Btn1", {}, QStringLiteral("Pardonix"), 80);
    cxGrid1DBTableView1Btn1->setButtons(
        {{QStringLiteral("Trimite eFact"),
          QStringLiteral("Se utilizeaza pentru a transmite in SPV, facturile emise de catre beneficiar in numele furnizorului"),
          true}});
    for (const ColumnLayout &column : columns)
        this->*column.member = view->addColumn(prefix + column.field, column.field, column.caption, column.width);

    view->setFilterRowShown(true);
    view->setNavigatorShown(true);
    view->setIndicatorShown(true);
    view->setGroupByBoxShown(true);
    view->setGoToNextCellOnEnter(true);
    view->setGridStyleSheet(dm_.GridTableViewStyleSheetDevExpress);
    view->setQuery(&dsDoc);
}

void TfMorlidex_Fact::setUpMessageGrid()
{
    ui::GridTableView *view = cxGrid3DBTableView1;
    const QString prefix = QStringLiteral("cxGrid3DBTableView1");
    cxGrid3DBTableView1BtnXmlPdf = view->addColumn(prefix + "BtnXmlPdf", {}, QStringLiteral("Mesaj SPV"), 115);
    cxGrid3DBTableView1BtnXmlPdf->setMinWidth(115);
    cxGrid3DBTableView1BtnXmlPdf->setButtons(
        {{QStringLiteral("Vezi XML"), {}, true}, {QStringLiteral("Vezi PDF"), {}, false}});
    cxGrid3DBTableView1BtnXmlPdf->setButtonsAlignedLeft(true);
    cxGrid3DBTableView1index_incarcare = view->addColumn(prefix + "index_incarcare", "index_incarcare", {}, 107);
    cxGrid3DBTableView1id_mesaj = view->addColumn(prefix + "id_mesaj", "id_mesaj", {}, 105);
    cxGrid3DBTableView1mesaj_data = view->addColumn(prefix + "mesaj_data", "mesaj_data", {}, 115);
    cxGrid3DBTableView1mesaj_tip = view->addColumn(prefix + "mesaj_tip", "mesaj_tip", {}, 131);
    cxGrid3DBTableView1mesaj_detalii = view->addColumn(prefix + "mesaj_detalii", "mesaj_detalii", {}, 526);

    view->setFilterRowShown(false);
    view->setNavigatorShown(true);
    view->setIndicatorShown(true);
    view->setGroupByBoxShown(false);
    view->setGridStyleSheet(dm_.GridTableViewStyleSheetDevExpress);
    view->setQuery(&dsAnafEFactMsg);
}

void TfMorlidex_Fact::connectHandlers()
{
    using ui::guarded;
    auto bind = [this](QPushButton *button, void (TfMorlidex_Fact::*handler)()) {
        connect(button, &QPushButton::clicked, this, guarded([this, handler](bool) { (this->*handler)(); }));
    };
    bind(ButtonCauta, &TfMorlidex_Fact::ButtonCautaClick);
    bind(ButtonClear, &TfMorlidex_Fact::ButtonClearClick);
    bind(ButtonValidareXml, &TfMorlidex_Fact::ButtonValidareXmlClick);
    bind(ButtonPreluareStari, &TfMorlidex_Fact::ButtonPreluareStariClick);
    bind(ButtonPreluareMsjSpv, &TfMorlidex_Fact::ButtonPreluareMsjSpvClick);
    bind(ButtonGenXml, &TfMorlidex_Fact::ButtonGenXmlClick);
    bind(ButtonVeziPdf, &TfMorlidex_Fact::ButtonVeziPdfClick);
    bind(ButtonAlteInformatii, &TfMorlidex_Fact::ButtonAlteInformatiiClick);
}

void TfMorlidex_Fact::FormCreate()
{
    const QDate today = QDate::currentDate();
    cxDateEditDataIncep->setDate(today.addDays(-30));
    cxDateEditDataSf->setDate(today);
}

void TfMorlidex_Fact::ButtonCautaClick()
{
    const QDate start = cxDateEditDataIncep->checkedDate();
    const QDate end = cxDateEditDataSf->checkedDate();
    dsDoc.param("pDataIncep").setDate(toDate(start));
    dsDoc.param("pDataSfarsit").setDate(toDate(end));
    if (dsDoc.isOpen())
        dsDoc.refresh();
    else
        dsDoc.open();
    if (dsAnafEFactMsg.isOpen())
        dsAnafEFactMsg.refresh();
    else
        dsAnafEFactMsg.open();
}

void TfMorlidex_Fact::ButtonClearClick()
{
    clearLog();
}

void TfMorlidex_Fact::setAnafClient(TfProcAnaf &procAnaf, TdmProcAnaf &dmProcAnaf)
{
    procAnaf_ = &procAnaf;
    dmProcAnaf_ = &dmProcAnaf;
}

void TfMorlidex_Fact::setDocEfactForm(TfDocEfact &docEfact)
{
    docEfact_ = &docEfact;
}

void TfMorlidex_Fact::ButtonAlteInformatiiClick()
{
    if (!docEfact_)
        throw std::logic_error("TfMorlidex_Fact: the reference-fields form is not set");
    docEfact_->dsouMaster->setQuery(&dsDoc);
    docEfact_->show();
    docEfact_->raise();
    docEfact_->activateWindow();
}

TfProcAnaf &TfMorlidex_Fact::procAnaf() const
{
    if (!procAnaf_)
        throw std::logic_error("TfMorlidex_Fact: the ANAF client is not set");
    return *procAnaf_;
}

TdmProcAnaf &TfMorlidex_Fact::dmProcAnaf() const
{
    if (!dmProcAnaf_)
        throw std::logic_error("TfMorlidex_Fact: the ANAF data module is not set");
    return *dmProcAnaf_;
}

void TfMorlidex_Fact::log(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    Memo1->appendPlainText(lines);
}

void TfMorlidex_Fact::logSeparator()
{
    log(separatorLine);
}

void TfMorlidex_Fact::clearLog()
{
    Memo1->clear();
}

void TfMorlidex_Fact::requireDocuments() const
{
    if (dsDoc.recordCount() == 0)
        throw std::runtime_error("Nu aveti inregistrari. Apasati butonul \"Cauta\"");
}

std::string TfMorlidex_Fact::environmentSegment() const
{
    return ComboBoxMediu->currentText().toStdString();
}
