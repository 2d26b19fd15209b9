// Start-up, the main form and the login dialog against a company of the test's own.
#include "login_fixture.h"

#include "platform/db/database_error.h"
#include "platform/ui/application_title.h"
#include "shell/remembered_login.h"

#include <QApplication>
#include <QLabel>

#include <fstream>
#include <sstream>
#include "tests/support/offscreen_main.h"

using namespace login_test;

namespace {

std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(LoginFixture, the_test_program_bears_the_title_the_login_looks_up)
{
    // This executable is named "Tarvokin.<suffix>", so its title is the program's.
    EXPECT_EQ(tarvokin::ui::applicationTitle(), "Tarvokin");
}

TEST_F(LoginFixture, each_refusal_has_its_message_and_leaves_the_context_empty)
{
    inCompany("DELETE FROM aplicatie_mob_emitent WHERE emitent = 'vlad'");
    struct Case {
        std::string company, user, password, message;
        bool rightQueryOpen;
    } cases[] = {
        {"Nobody " + tag, "ana", "demo", "Companie inexistenta", false},
        {hashed, "ana", "wrong", "User, Password eronate", false},
        {hashed, "vlad", "", "Aplicatia Tarvokin nu este disponibila pentru user-ul vlad", true},
        {hashed, " ana", "demo", "User, Password eronate", false}, // names reach the database as typed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(attempt(c.company, c.user, c.password), c.message);
        EXPECT_FALSE(frmLogin->dsKespMobil.isOpen());
        EXPECT_FALSE(dmCon->dsEmitent.isOpen());
        EXPECT_FALSE(dmCon->dsAplicatieMob.isOpen());
        EXPECT_EQ(dmCon->dsAplicatieMobEmitent.isOpen(), c.rightQueryOpen);
        EXPECT_EQ(dmCon->glUser, "");
        EXPECT_EQ(dmCon->glNumeFirma, c.company);
        EXPECT_EQ(frmLogin->Edit3->text().toStdString(), c.password); // kept for the next attempt
        dmCon->dsAplicatieMobEmitent.close();
    }
    // A found company leaves the company connection on its database.
    EXPECT_EQ(dmCon->conKesp.settings().database, companyDb);
    EXPECT_EQ(dmCon->conKesp.settings().sslMode, tarvokin::db::SslMode::Prefer);
}

TEST_F(LoginFixture, an_application_missing_or_inactive_is_refused_by_its_title)
{
    inCompany("UPDATE aplicatie_mob SET activ = false WHERE aplicatie_mob = 'Tarvokin'");
    EXPECT_EQ(attempt(hashed, "ana", "demo"), "Aplicatia Tarvokin nu este disponibila");
    inCompany("DELETE FROM aplicatie_mob WHERE aplicatie_mob = 'Tarvokin'");
    EXPECT_EQ(attempt(hashed, "ana", "demo"), "Aplicatia Tarvokin nu este disponibila");
}

TEST_F(LoginFixture, the_application_name_is_compared_ignoring_case)
{
    inCompany("UPDATE aplicatie_mob SET aplicatie_mob = 'TARVOKIN' WHERE aplicatie_mob = 'Tarvokin'");
    inCompany("UPDATE aplicatie_mob_emitent SET aplicatie_mob = 'tarvokin' WHERE aplicatie_mob = 'Tarvokin'");
    EXPECT_EQ(attempt(hashed, "ana", "demo"), "");
}

TEST_F(LoginFixture, passwords_are_compared_as_digests_only_for_HashSHA2_exactly)
{
    struct Case {
        std::string company, user, password;
        bool accepted;
    } cases[] = {
        {hashed, "ana", "demo", true},     // stored as the digest of "demo"
        {hashed, "vlad", "", true},        // the digest of the empty text
        {hashed, "ion", "ion", false},     // stored as typed
        {plain, "ion", "ion", true},
        {plain, "ana", "demo", false},
        {lowerHash, "ion", "ion", true},   // "hashsha2" is not "HashSHA2": plain comparison
        {lowerHash, "ana", "demo", false},
        {hashed, "Ana", "Demo", true},     // user names compared exactly: "Ana" is another operator
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.company + "/" + c.user);
        startProgram();
        std::string refusal = attempt(c.company, c.user, c.password);
        EXPECT_EQ(refusal.empty(), c.accepted) << refusal;
    }
}

TEST_F(LoginFixture, a_complete_login_fills_the_context_and_empties_the_password)
{
    ASSERT_EQ(attempt(hashed, "ana", "demo"), "");
    EXPECT_EQ(dmCon->glNumeFirma, hashed);
    EXPECT_EQ(dmCon->glUser, "ana");
    EXPECT_EQ(dmCon->glUserPass, "demo");
    EXPECT_EQ(dmCon->glDataBase, companyDb);
    EXPECT_EQ(dmCon->glUserRol, "admin");
    EXPECT_EQ(dmCon->glEuPL, "Sediu");
    EXPECT_EQ(dmCon->glJasIP, "127.0.0.1:443");
    EXPECT_EQ(dmCon->glJasProtocol, "https");
    EXPECT_EQ(dmCon->glEuCuiNum, ""); // set by the main form, not the dialog
    EXPECT_TRUE(frmLogin->Edit3->text().isEmpty());
    EXPECT_TRUE(dmCon->dsEu.isOpen());
    EXPECT_TRUE(dmCon->dsAplicatieMobEmitent.isOpen());
    EXPECT_FALSE(dmCon->dsEmitent.isOpen());
    EXPECT_EQ(frmLogin->result(), QDialog::Accepted);
}

TEST_F(LoginFixture, the_protocol_is_http_only_when_jas_ip_holds_8080)
{
    struct Case {
        const char *jasIp, *protocol;
    } cases[] = {{"'10.0.0.5:8080'", "http"}, {"'8080'", "http"}, {"'srv:80'", "https"}, {"''", "https"}, {"NULL", "https"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jasIp);
        inCompany(std::string("UPDATE eu SET jas_ip = ") + c.jasIp);
        startProgram();
        ASSERT_EQ(attempt(plain, "ion", "ion"), "");
        EXPECT_EQ(dmCon->glJasProtocol, c.protocol);
    }
}

TEST_F(LoginFixture, a_database_failure_takes_the_refusals_road_with_the_servers_message)
{
    tarvokin::db::Connection directory(pgSettings(pgEnv("TARVOKIN_PG_DB_DIRECTORY")));
    tarvokin::db::SqlStatement point(directory, "m_firma", "UPDATE m_firma SET db_name = :db WHERE nume_firma = :name");
    point.param("db").setString("kesp_missing_" + tag);
    point.param("name").setString(plain);
    point.execute();
    std::string refusal = attempt(plain, "ion", "ion");
    EXPECT_NE(refusal.find("kesp_missing_" + tag), std::string::npos) << refusal;
    EXPECT_FALSE(frmLogin->dsKespMobil.isOpen());
    EXPECT_EQ(dmCon->glUser, "");
}

TEST_F(LoginFixture, the_remembered_login_comes_back_after_any_attempt_and_never_holds_the_password)
{
    const auto path = frmLogin->rememberedLoginPath();
    EXPECT_EQ(path, folder / "roaming" / "KespTobrel.json");
    frmLogin->FormShow();
    EXPECT_TRUE(frmLogin->Edit1->text().isEmpty());
    EXPECT_TRUE(frmLogin->Edit2->text().isEmpty());

    EXPECT_EQ(attempt(hashed, "ana", "secret-typed"), "User, Password eronate");
    EXPECT_EQ(fileText(path).find("secret-typed"), std::string::npos);
    frmLogin->Edit1->clear();
    frmLogin->Edit2->clear();
    frmLogin->FormShow();
    EXPECT_EQ(frmLogin->Edit1->text().toStdString(), hashed);
    EXPECT_EQ(frmLogin->Edit2->text().toStdString(), "ana");
    EXPECT_EQ(frmLogin->Edit3->text().toStdString(), "secret-typed");

    ASSERT_EQ(attempt(plain, "ion", "ion"), "");
    EXPECT_EQ(fileText(path).find("\"ion\""), fileText(path).rfind("\"ion\"")); // the user name only
    RememberedLogin stored = RememberedLogin::load(path);
    EXPECT_EQ(stored.company.toStdString(), plain);
    EXPECT_EQ(stored.username.toStdString(), "ion");
}

TEST_F(LoginFixture, an_unreadable_remembered_login_is_reported_and_does_not_stop_a_login)
{
    std::ofstream(frmLogin->rememberedLoginPath()) << "{ not json";
    frmLogin->Edit1->setText("left over");
    pressLogin([&] {
        EXPECT_TRUE(frmLogin->Edit1->text().isEmpty());
        type(plain, "ion", "ion");
        frmLogin->Button1->click();
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].indexOf("KespTobrel.json"), -1);
    EXPECT_TRUE(fMenuMorlidex->PanelMenu->isVisibleTo(fMenuMorlidex));
    EXPECT_EQ(RememberedLogin::load(frmLogin->rememberedLoginPath()).username.toStdString(), "ion");
}

TEST_F(LoginFixture, a_missing_roaming_folder_is_created_by_the_first_login)
{
    // A fresh account: neither the folder nor its parents exist yet.
    const auto roaming = folder / "fresh-home" / ".local" / "share";
    startProgram(roaming);
    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_TRUE(fMenuMorlidex->PanelMenu->isVisibleTo(fMenuMorlidex));
    const RememberedLogin stored = RememberedLogin::load(roaming / "KespTobrel.json");
    EXPECT_EQ(stored.company.toStdString(), hashed);
    EXPECT_EQ(stored.username.toStdString(), "ana");
}

TEST_F(LoginFixture, a_remembered_login_that_cannot_be_written_is_reported_and_the_login_goes_on)
{
    // A file stands where the roaming folder should be: neither the folder nor the file can be made.
    const auto roaming = folder / "occupied";
    std::ofstream(roaming) << "not a folder";
    startProgram(roaming);
    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Cannot write " + QString::fromStdString((roaming / "KespTobrel.json").string())))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("the login goes on")) << errors[0].toStdString();
    EXPECT_TRUE(fMenuMorlidex->PanelMenu->isVisibleTo(fMenuMorlidex));
    EXPECT_EQ(dmCon->glUser, "ana");
    EXPECT_EQ(fileText(roaming), "not a folder");

    // A refused attempt reports the file as well, then refuses as ever.
    errors.clear();
    startProgram(roaming);
    EXPECT_EQ(attempt(hashed, "ana", "wrong"), "User, Password eronate");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(LoginFixture, a_closed_dialog_leaves_the_main_form_as_it_was)
{
    fMenuMorlidex->show();
    int shown = 0;
    pressLogin([&] { ++shown; });
    EXPECT_TRUE(fMenuMorlidex->PanelLogin->isVisible());
    EXPECT_FALSE(fMenuMorlidex->PanelMenu->isVisible());
    pressLogin([&] { ++shown; });
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dmCon->glUser, "");
    EXPECT_TRUE(errors.empty());
}

TEST_F(LoginFixture, a_refused_attempt_shows_its_message_with_a_full_stop_and_keeps_the_dialog)
{
    bool stillOpen = false;
    pressLogin([&] {
        type(hashed, "ana", "wrong");
        frmLogin->Button1->click();
        stillOpen = frmLogin->isVisible();
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "User, Password eronate.");
    EXPECT_TRUE(fMenuMorlidex->PanelLogin->isVisibleTo(fMenuMorlidex));
}

TEST_F(LoginFixture, after_login_the_menu_shows_database_fiscal_code_digits_and_user)
{
    inCompany("UPDATE eu SET cod_cci = 'RO-12 345.674'");
    fMenuMorlidex->show();
    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(fMenuMorlidex->PanelLogin->isVisible());
    EXPECT_FALSE(fMenuMorlidex->ButtonLogin->isVisible());
    EXPECT_TRUE(fMenuMorlidex->PanelMenu->isVisible());
    EXPECT_EQ(fMenuMorlidex->LabelDataBase->text().toStdString(), companyDb);
    EXPECT_EQ(fMenuMorlidex->LabelCui->text(), "12345674");
    EXPECT_EQ(fMenuMorlidex->LabelUser->text(), "User ana");
    EXPECT_EQ(dmCon->glEuCuiNum, "12345674");
    EXPECT_FALSE(dmCon->dsEu.isOpen());

    const QString shot = QString(TARVOKIN_TEST_OUTPUT_DIR) + "/menu-panel.png";
    EXPECT_TRUE(fMenuMorlidex->grab().save(shot)) << shot.toStdString();
}

TEST_F(LoginFixture, a_company_without_identity_row_logs_in_with_an_empty_fiscal_code)
{
    inCompany("DELETE FROM eu");
    pressLogin([&] {
        type(plain, "ion", "ion");
        frmLogin->Button1->click();
    });
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(fMenuMorlidex->PanelMenu->isVisibleTo(fMenuMorlidex));
    EXPECT_EQ(dmCon->glEuCuiNum, "");
    EXPECT_TRUE(fMenuMorlidex->LabelCui->text().isEmpty());
    EXPECT_EQ(dmCon->glJasProtocol, "https");
}

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
