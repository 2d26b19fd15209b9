// The default error display and the application title.
#include "platform/ui/application_title.h"
#include "platform/ui/error_display.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <stdexcept>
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

int main(int argc, char **argv)
{
    return tarvokin::testsupport::runOffscreen<QApplication>(argc, argv);
}
