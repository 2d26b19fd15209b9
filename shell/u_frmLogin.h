#pragma once
// The modal login dialog: looks the company up in the company directory, points the company
// connection at the company's database, checks the operator's password and the application
// rights, and fills the login context of the company data module.

#include "platform/db/query.h"
#include "platform/os/folders.h"
#include "shell/remembered_login.h"
#include "company/u_dmCon.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLogin;
}
class QLineEdit;
class QPushButton;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(TdmCon &dmCon, tarvokin::os::FolderSettings folders, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    // Builds the dialog's controls unless built already; showing the dialog does it. Until then
    // the four control pointers below are null.
    void ensureControlsBuilt();
    void setVisible(bool visible) override;

    QLineEdit *Edit1 = nullptr; // company name
    QLineEdit *Edit2 = nullptr; // user name
    QLineEdit *Edit3 = nullptr; // password
    QPushButton *Button1 = nullptr;
    // The company directory's row of the typed company, on dmCon.conKespMob.
    tarvokin::db::Query dsKespMobil;

    // Runs each time the dialog is shown: the company and user name come back from the file.
    void FormShow();
    // One login attempt; a refusal is thrown with its message and the dialog stays open. The
    // remembered login is written first; a failure to write it is shown and the attempt goes on.
    void Button1Click();

    // Where the remembered login is kept.
    std::filesystem::path rememberedLoginPath() const;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void attempt();

    std::unique_ptr<Ui::TfrmLogin> ui_;
    TdmCon &dm_;
    tarvokin::os::FolderSettings folders_;
    RememberedLogin dsLogin_;
};
