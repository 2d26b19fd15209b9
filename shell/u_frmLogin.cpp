#include "shell/u_frmLogin.h"

#include "ui_u_frmLogin.h"

#include "platform/crypto/sha256.h"
#include "platform/db/field_list.h"
#include "platform/ui/application_title.h"
#include "platform/ui/error_display.h"

#include <QKeyEvent>

#include <stdexcept>

using namespace tarvokin;

namespace {

// The value compared with the operator's stored password: its SHA-256 digest when the directory
// says the company stores digests ("HashSHA2", exactly), else the password as typed.
std::string passwordValue(const std::string &hashKind, const QString &password)
{
    const std::string typed = password.toStdString();
    return hashKind == "HashSHA2" ? crypto::sha256Hex(typed) : typed;
}

} // namespace

TfrmLogin::TfrmLogin(TdmCon &dmCon, os::FolderSettings folders, QWidget *parent)
    : QDialog(parent),
      dsKespMobil(dmCon.conKespMob, "dsKespMobil", "select * from m_firma where nume_firma = :pNumeFirma",
                  db::parseFieldList("nume_firma: text(200); ip: long text; port: integer; db_name: long text;"
                                     "activ, m_site: Boolean; pw_hash_type: text(23)")),
      ui_(std::make_unique<Ui::TfrmLogin>()), dm_(dmCon), folders_(std::move(folders))
{
    dsKespMobil.param("pNumeFirma").setKind(db::FieldKind::LongText);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void TfrmLogin::ensureControlsBuilt()
{
    if (Edit1)
        return;
    ui_->setupUi(this);
    Edit1 = ui_->Edit1;
    Edit2 = ui_->Edit2;
    Edit3 = ui_->Edit3;
    Button1 = ui_->Button1;

    // The two edits track the remembered record as the operator types.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &text) { dsLogin_.company = text; });
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString &text) { dsLogin_.username = text; });
    connect(Button1, &QPushButton::clicked, this, ui::guarded([this](bool) { Button1Click(); }));
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::setVisible(bool visible)
{
    // Built before the dialog takes its size and place on the screen.
    if (visible)
        ensureControlsBuilt();
    QDialog::setVisible(visible);
}

std::filesystem::path TfrmLogin::rememberedLoginPath() const
{
    return RememberedLogin::pathIn(os::roamingAppDataFolder(folders_));
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The password is first in the tab order: each showing starts there.
    Edit3->setFocus(Qt::ActiveWindowFocusReason);
    ui::guarded([this] { FormShow(); })();
}

void TfrmLogin::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button, so Esc cancels nothing; only closing the window does.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLogin::FormShow()
{
    // A file that cannot be read must not stop a login: the edits then start empty.
    RememberedLogin loaded;
    try {
        loaded = RememberedLogin::load(rememberedLoginPath());
    } catch (...) {
        dsLogin_ = {};
        Edit1->clear();
        Edit2->clear();
        throw;
    }
    dsLogin_ = loaded;
    Edit1->setText(loaded.company);
    Edit2->setText(loaded.username);
}

void TfrmLogin::Button1Click()
{
    ensureControlsBuilt();
    // The file only spares the operator some typing: failing to write it must not lock anyone out.
    try {
        dsLogin_.save(rememberedLoginPath());
    } catch (const std::exception &failure) {
        ui::ErrorDisplay::show(QString::fromUtf8(failure.what()) +
                               " (the company and user name are not remembered; the login goes on)");
    }
    dm_.glNumeFirma = Edit1->text().toStdString();
    dm_.conKespMob.setSslMode(db::SslMode::Require);
    dsKespMobil.param("pNumeFirma").setString(Edit1->text().toStdString());
    dsKespMobil.open();
    auto closeLoginQueries = [this] {
        if (dm_.dsAplicatieMob.isOpen())
            dm_.dsAplicatieMob.close();
        if (dm_.dsEmitent.isOpen())
            dm_.dsEmitent.close();
        dsKespMobil.close();
    };
    try {
        attempt();
    } catch (...) {
        closeLoginQueries();
        throw;
    }
    closeLoginQueries();
    accept();
}

// Steps after the directory lookup; the caller closes the login queries however this ends.
void TfrmLogin::attempt()
{
    if (dsKespMobil.recordCount() == 0)
        throw std::runtime_error("Companie inexistenta");

    dm_.conKesp.setServer(dsKespMobil.asString("ip"));
    dm_.conKesp.setPort(dsKespMobil.asInt("port"));
    dm_.conKesp.setDatabase(dsKespMobil.asString("db_name"));
    dm_.conKesp.setSslMode(db::SslMode::Prefer);

    const std::string user = Edit2->text().toStdString();
    const std::string title = ui::applicationTitle().toStdString();

    dm_.dsEmitent.close();
    dm_.dsEmitent.param("pEmitent").setString(user);
    dm_.dsEmitent.param("pP").setString(passwordValue(dsKespMobil.asString("pw_hash_type"), Edit3->text()));
    dm_.dsEmitent.open();
    if (dm_.dsEmitent.recordCount() == 0)
        throw std::runtime_error("User, Password eronate");

    dm_.dsAplicatieMob.close();
    dm_.dsAplicatieMob.param("pAplicatieMob").setString(title);
    dm_.dsAplicatieMob.open();
    if (dm_.dsAplicatieMob.recordCount() == 0)
        throw std::runtime_error("Aplicatia " + title + " nu este disponibila");

    dm_.dsAplicatieMobEmitent.close();
    dm_.dsAplicatieMobEmitent.param("pEmitent").setString(user);
    dm_.dsAplicatieMobEmitent.param("pAplicatieMob").setString(title);
    dm_.dsAplicatieMobEmitent.open();
    if (dm_.dsAplicatieMobEmitent.recordCount() == 0)
        throw std::runtime_error("Aplicatia " + title + " nu este disponibila pentru user-ul " + user);

    dm_.glUser = user;
    dm_.glUserPass = Edit3->text().toStdString();
    dm_.glDataBase = dsKespMobil.asString("db_name");
    dm_.glUserRol = dm_.dsAplicatieMobEmitent.asString("rol");
    dm_.glEuPL = dm_.dsEmitent.asString("eu_punct_lucru");

    if (dm_.dsEu.isOpen())
        dm_.dsEu.refresh();
    else
        dm_.dsEu.open();
    dm_.glJasIP = dm_.dsEu.asString("jas_ip");
    dm_.glJasProtocol = dm_.glJasIP.find("8080") != std::string::npos ? "http" : "https";

    Edit3->clear();
}
