/*
 * Creates the program's single forms and data modules and points the globals at them. It then
 * wires the ANAF form, its data module, the workbench and the document form to one another. Each
 * global is set right after its object is made, so a later constructor can reach an earlier object
 * through it. The destructor runs in reverse creation order and clears each global before
 * resetting its object.
 */
#include "shell/program.h"

#include "anaf/anaf_settings.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "platform/os/folders.h"
#include "platform/ui/application_title.h"
#include "shell/globals.h"
#include "company/u_dmCon.h"
#include "shell/u_fMenuMorlidex.h"
#include "shell/u_frmLogin.h"
#include "workbench/u_fDocEfact.h"
#include "workbench/u_fMorlidex_Fact.h"

#include <QMessageBox>

TfMenuMorlidex *fMenuMorlidex = nullptr;
TdmCon *dmCon = nullptr;
TfrmLogin *frmLogin = nullptr;
TfMorlidex_Fact *fMorlidex_Fact = nullptr;
TfProcAnaf *fProcAnaf = nullptr;
TdmProcAnaf *dmProcAnaf = nullptr;
TfDocEfact *fDocEfact = nullptr;

Program::Program(const tarvokin::os::Config &config)
{
    menu_ = std::make_unique<TfMenuMorlidex>();
    fMenuMorlidex = menu_.get();
    dm_ = std::make_unique<TdmCon>(config);
    dmCon = dm_.get();
    login_ = std::make_unique<TfrmLogin>(*dm_, tarvokin::os::folderSettingsFrom(config));
    frmLogin = login_.get();
    workbench_ = std::make_unique<TfMorlidex_Fact>(*dm_);
    fMorlidex_Fact = workbench_.get();
    procAnaf_ = std::make_unique<TfProcAnaf>(*dm_, AnafSettings::fromConfig(config));
    fProcAnaf = procAnaf_.get();
    dmProcAnaf_ = std::make_unique<TdmProcAnaf>(*dm_);
    dmProcAnaf = dmProcAnaf_.get();
    docEfact_ = std::make_unique<TfDocEfact>(*dm_);
    fDocEfact = docEfact_.get();
    // Wiring comes after creation because these setters take objects created later than the
    // workbench.
    procAnaf_->setDataModule(*dmProcAnaf_);
    procAnaf_->setMessageShower([](const std::string &text) {
        QMessageBox::information(nullptr, tarvokin::ui::applicationTitle(), QString::fromStdString(text));
    });
    workbench_->setAnafClient(*procAnaf_, *dmProcAnaf_);
    workbench_->setDocEfactForm(*docEfact_);
    // Reads through the global fProcAnaf, which already points at procAnaf_, to copy the taxpayer
    // address into the data module.
    dmProcAnaf_->glUrlAnafContribuabili = fProcAnaf->settings().taxpayer;
}

Program::~Program()
{
    fDocEfact = nullptr;
    docEfact_.reset();
    dmProcAnaf = nullptr;
    dmProcAnaf_.reset();
    fProcAnaf = nullptr;
    procAnaf_.reset();
    fMorlidex_Fact = nullptr;
    workbench_.reset();
    frmLogin = nullptr;
    login_.reset();
    dmCon = nullptr;
    dm_.reset();
    fMenuMorlidex = nullptr;
    menu_.reset();
}
