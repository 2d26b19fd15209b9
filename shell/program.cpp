#include "shell/program.h"

#include "platform/os/folders.h"
#include "shell/globals.h"
#include "shell/u_dmCon.h"
#include "shell/u_fMenuMorlidex.h"
#include "shell/u_frmLogin.h"

TfMenuMorlidex *fMenuMorlidex = nullptr;
TdmCon *dmCon = nullptr;
TfrmLogin *frmLogin = nullptr;

Program::Program(const tarvokin::os::Config &config)
{
    menu_ = std::make_unique<TfMenuMorlidex>();
    fMenuMorlidex = menu_.get();
    dm_ = std::make_unique<TdmCon>(config);
    dmCon = dm_.get();
    login_ = std::make_unique<TfrmLogin>(*dm_, tarvokin::os::folderSettingsFrom(config));
    frmLogin = login_.get();
}

Program::~Program()
{
    frmLogin = nullptr;
    login_.reset();
    dmCon = nullptr;
    dm_.reset();
    fMenuMorlidex = nullptr;
    menu_.reset();
}
