// The default error display and the application title.
#include "platform/ui/application_title.h"
#include "platform/ui/error_display.h"
#include "platform/ui/open_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include "tests/support/offscreen_main.h"

using namespace tarvokin::ui;

TEST(ErrorBox, adds_a_full_stop_only_after_characters_above_it)
{
    struct Case {
        QString message, shown;
    } cases[] = {
        {"Companie inexistenta", "Companie inexistenta."},
        {"Gata.", "Gata."},
        {"(GetStare_eFactApi) Factura netransmisa la ANAF. ", "(GetStare_eFactApi) Factura netransmisa la ANAF. "},
        {"cod (x)", "cod (x)"},       // ")" is below "."
        {"a,", "a,"},                 // "," is below "."
        {"HTTP/1.1 503", "HTTP/1.1 503."}, // digits are above "."
        {"nume/", "nume/."},          // "/" is right above "."
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message.toStdString();
}

TEST(ErrorBox, guarded_handlers_show_what_they_throw_captioned_with_the_title)
{
    QString caption, text;
    ErrorDisplay::setSink([&](const QString &c, const QString &t) { caption = c, text = t; });
    auto handler = guarded([](int) { throw std::runtime_error("User, Password eronate"); });
    handler(1);
    ErrorDisplay::setSink({});
    EXPECT_EQ(text, "User, Password eronate.");
    EXPECT_EQ(caption, applicationTitle());
}

TEST(ApplicationTitle, is_the_file_name_cut_at_the_first_dot_in_lower_case_after_the_first)
{
    struct Case {
        QString path, title;
    } cases[] = {
        {"/opt/tarvokin/Tarvokin", "Tarvokin"},
        {"/opt/TARVOKIN.x86_64", "Tarvokin"},
        {"./tarvokin.test.bin", "tarvokin"},
        {"/usr/bin/KespTobrel", "Kesptobrel"},
        {"/a.b/Fact", "Fact"},
        {"X", "X"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applicationTitleFor(c.path), c.title) << c.path.toStdString();
}

// The program's own dialog: it shows the proposed name, takes a file that does not exist yet, and
// a cancel keeps the name that was set.
TEST(OpenDialog, the_file_dialog_proposes_the_name_and_takes_a_new_file)
{
    const auto folder = std::filesystem::temp_directory_path() / ("tvk-dialog-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const QString proposed = QString::fromStdString((folder / "Morlidex_2026.04.01_DA12.xml").string());
    QString shownName;
    bool accept = true;
    auto answer = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            shownName = edit->text();
        // A dialog that refuses the name stays open or warns: close it so that the test fails, not hangs.
        QTimer::singleShot(0, dialog, [dialog] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *warning = qobject_cast<QMessageBox *>(window); warning && warning->isVisible())
                    warning->reject();
            if (dialog->isVisible())
                dialog->reject();
        });
        if (accept)
            QMetaObject::invokeMethod(dialog, "accept");
        else
            dialog->reject();
    };

    tarvokin::ui::OpenDialog dialog;
    dialog.setFileName(proposed);
    QTimer::singleShot(0, answer);
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(shownName, QStringLiteral("Morlidex_2026.04.01_DA12.xml"));
    EXPECT_EQ(dialog.fileName(), proposed);
    EXPECT_FALSE(std::filesystem::exists(folder / "Morlidex_2026.04.01_DA12.xml"));

    accept = false;
    dialog.setFileName(QStringLiteral("other.xml"));
    QTimer::singleShot(0, answer);
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(dialog.fileName(), QStringLiteral("other.xml"));
    std::filesystem::remove_all(folder);
}

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
