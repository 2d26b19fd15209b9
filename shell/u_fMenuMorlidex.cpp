#include "shell/u_fMenuMorlidex.h"

#include "ui_u_fMenuMorlidex.h"

#include "anaf/u_dmProcAnaf.h"
#include "platform/ui/anchor_set.h"
#include "platform/ui/error_display.h"
#include "shell/globals.h"
#include "company/u_dmCon.h"
#include "shell/u_frmLogin.h"
#include "workbench/u_fMorlidex_Fact.h"

#include <QApplication>
#include <QCloseEvent>

using namespace tarvokin;

TfMenuMorlidex::TfMenuMorlidex(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::TfMenuMorlidex>())
{
    ui_->setupUi(this);
    PanelLogin = ui_->PanelLogin;
    PanelMenu = ui_->PanelMenu;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    LabelDataBase = ui_->LabelDataBase;
    LabelCui = ui_->LabelCui;
    LabelUser = ui_->LabelUser;
    Shape1 = ui_->Shape1;
    ButtonLogin = ui_->ButtonLogin;
    ButtonFactFurn = ui_->ButtonFactFurn;

    // The version labels stay at the panels' right edge; the separator spans the width.
    auto *loginAnchors = new ui::AnchorSet(PanelLogin);
    loginAnchors->add(Label1, Qt::TopEdge | Qt::RightEdge);
    auto *menuAnchors = new ui::AnchorSet(PanelMenu);
    menuAnchors->add(Label2, Qt::TopEdge | Qt::RightEdge);
    menuAnchors->add(Shape1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

    connect(ButtonLogin, &QPushButton::clicked, this, ui::guarded([this](bool) { ButtonLoginClick(); }));
    connect(ButtonFactFurn, &QPushButton::clicked, this, ui::guarded([this](bool) { ButtonFactFurnClick(); }));
    FormCreate();
}

TfMenuMorlidex::~TfMenuMorlidex() = default;

void TfMenuMorlidex::FormCreate()
{
    PanelMenu->hide();
}

void TfMenuMorlidex::ButtonLoginClick()
{
    if (frmLogin->exec() != QDialog::Accepted)
        return;
    PanelLogin->hide();
    PanelMenu->show();
    LabelDataBase->setText(QString::fromStdString(dmCon->glDataBase));
    LabelUser->setText("User " + QString::fromStdString(dmCon->glUser));
    dmCon->dsEu.open();
    dmCon->glEuCuiNum = dmCon->dsEu.asString("cod_cci_num");
    dmCon->dsEu.close();
    LabelCui->setText(QString::fromStdString(dmCon->glEuCuiNum));

    // The API flag: whether the operator has an OAuth2 client for e-Factura, with or without a
    // token. A failure here keeps the flag's previous value.
    db::Query &client = dmProcAnaf->dsOauth2Emitent;
    client.param("pEmitent").setString(dmCon->glUser);
    client.param("pServiciu").setString("eFact");
    client.open();
    dmProcAnaf->glUseAnafAPI = client.recordCount() > 0;
    client.close();
}

void TfMenuMorlidex::ButtonFactFurnClick()
{
    // Always the one workbench, non-modal; when it is open already it comes to the front.
    fMorlidex_Fact->show();
    fMorlidex_Fact->raise();
    fMorlidex_Fact->activateWindow();
}

void TfMenuMorlidex::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Closing the main form ends the program, whatever other window is open; a walk of the
    // workbench that is letting events run stops after its current request.
    if (fMorlidex_Fact)
        fMorlidex_Fact->stopWalks();
    QApplication::quit();
}
