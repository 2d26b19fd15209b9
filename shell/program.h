#pragma once
// The program's forms and data modules: creates one instance of each in the fixed order, points
// the globals at them, and destroys them in the reverse order. Nothing touches a database until
// the first login attempt.

#include "platform/os/config.h"

#include <memory>

class TfMenuMorlidex;
class TdmCon;
class TfrmLogin;
class TfMorlidex_Fact;
class TfProcAnaf;
class TdmProcAnaf;
class TfDocEfact;

class Program {
public:
    explicit Program(const tarvokin::os::Config &config);
    ~Program();

    TfMenuMorlidex &mainForm() { return *menu_; }

private:
    std::unique_ptr<TfMenuMorlidex> menu_;
    std::unique_ptr<TdmCon> dm_;
    std::unique_ptr<TfrmLogin> login_;
    std::unique_ptr<TfMorlidex_Fact> workbench_;
    std::unique_ptr<TfProcAnaf> procAnaf_;
    std::unique_ptr<TdmProcAnaf> dmProcAnaf_;
    std::unique_ptr<TfDocEfact> docEfact_;
};
