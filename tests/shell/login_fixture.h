#pragma once
// A company of the test's own: a clone of the demo company database and three directory rows
// pointing at it, one per way of storing passwords; the program's forms created against it with
// folders of the test's own. Everything is dropped at the end.

#include "platform/db/connection.h"
#include "platform/db/connection_pool.h"
#include "platform/db/sql_statement.h"
#include "platform/ui/error_display.h"
#include "shell/globals.h"
#include "shell/program.h"
#include "company/u_dmCon.h"
#include "shell/u_fMenuMorlidex.h"
#include "shell/u_frmLogin.h"
#include "tests/support/company_database.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace login_test {

using tarvokin::testsupport::pgEnv;
using tarvokin::testsupport::pgSettings;
using tarvokin::testsupport::runSql;

class LoginFixture : public ::testing::Test {
protected:
    const std::string tag = std::to_string(getpid());
    const std::string companyDb = "kesp_login_" + tag;
    // Directory names of the three companies: digests, plain passwords, and the digest kind
    // written in another case (which means plain passwords).
    const std::string hashed = "Login " + tag + " hash";
    const std::string plain = "Login " + tag + " plain";
    const std::string lowerHash = "Login " + tag + " hashsha2";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tvk-login-" + tag);

    std::unique_ptr<Program> program;
    std::vector<QString> errors;

    void SetUp() override
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "roaming");
        runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "DROP DATABASE IF EXISTS " + companyDb);
        runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"),
            "CREATE DATABASE " + companyDb + " TEMPLATE " + pgEnv("TARVOKIN_PG_DB_TEMPLATE"));
        addCompany(hashed, "HashSHA2");
        addCompany(plain, nullptr);
        addCompany(lowerHash, "hashsha2");
        tarvokin::ui::ErrorDisplay::setSink([this](const QString &, const QString &text) { errors.push_back(text); });
        startProgram();
    }

    void TearDown() override
    {
        tarvokin::ui::ErrorDisplay::setSink({});
        program.reset();
        // Pooled connections to the company database would be dead once it is dropped and made anew.
        tarvokin::db::ConnectionPool::instance().clear();
        try {
            tarvokin::db::Connection directory(pgSettings(pgEnv("TARVOKIN_PG_DB_DIRECTORY")));
            tarvokin::db::SqlStatement remove(directory, "m_firma", "DELETE FROM m_firma WHERE nume_firma LIKE :pattern");
            remove.param("pattern").setString("Login " + tag + " %");
            remove.execute();
            runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "DROP DATABASE IF EXISTS " + companyDb + " WITH (FORCE)");
        } catch (const std::exception &e) {
            ADD_FAILURE() << "clean-up: " << e.what();
        }
        std::filesystem::remove_all(folder);
    }

    void addCompany(const std::string &name, const char *hashKind)
    {
        tarvokin::db::Connection directory(pgSettings(pgEnv("TARVOKIN_PG_DB_DIRECTORY")));
        tarvokin::db::SqlStatement insert(directory, "m_firma",
                                          "INSERT INTO m_firma (nume_firma, ip, port, db_name, pw_hash_type)"
                                          " VALUES (:name, '127.0.0.1', :port, :db, :kind)");
        insert.param("name").setString(name);
        insert.param("port").setInt(std::stoi(pgEnv("TARVOKIN_PG_PORT")));
        insert.param("db").setString(companyDb);
        if (hashKind)
            insert.param("kind").setString(hashKind);
        else
            insert.param("kind").setKind(tarvokin::db::FieldKind::LongText);
        insert.execute();
    }

    // The program with the test's own folders; `roaming` replaces folder/roaming when given.
    void startProgram(const std::filesystem::path &roaming = {})
    {
        program.reset();
        auto config = tarvokin::os::Config::parse(
            "[database]\npassword = " + pgEnv("TARVOKIN_PG_PASSWORD") + "\ndirectory_server = 127.0.0.1\n"
            "directory_port = " + pgEnv("TARVOKIN_PG_PORT") + "\n[folders]\nroaming = " +
            (roaming.empty() ? folder / "roaming" : roaming).string() + "\ncommon = " + (folder / "common").string() + "\n");
        program = std::make_unique<Program>(config);
        frmLogin->ensureControlsBuilt(); // the tests type into the edits without showing the dialog
    }

    // Changes the test's company database.
    void inCompany(const std::string &sql) { runSql(companyDb, sql); }

    // Types into the dialog as an operator would.
    static void type(const std::string &company, const std::string &user, const std::string &password)
    {
        frmLogin->Edit1->setText(QString::fromStdString(company));
        frmLogin->Edit2->setText(QString::fromStdString(user));
        frmLogin->Edit3->setText(QString::fromStdString(password));
    }

    // One attempt through the dialog's own handler; the refusal's text, or "" on success.
    static std::string attempt(const std::string &company, const std::string &user, const std::string &password)
    {
        type(company, user, password);
        try {
            frmLogin->Button1Click();
        } catch (const std::exception &failure) {
            return failure.what();
        }
        return "";
    }

    // Presses the main form's "Login" while `operate` acts on the modal dialog once it shows;
    // a dialog still open afterwards is closed as the operator would close it.
    static void pressLogin(std::function<void()> operate)
    {
        QTimer::singleShot(0, frmLogin, [operate] {
            operate();
            if (frmLogin->isVisible())
                frmLogin->reject();
        });
        fMenuMorlidex->ButtonLogin->click();
    }
};

} // namespace login_test
