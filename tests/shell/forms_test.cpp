// The main form's panels and the login dialog's controls where the forms put them, the dialog's
// focus and tab order, and Esc, which does not cancel the dialog.
#include "login_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

using namespace login_test;

namespace {

struct Place {
    const char *name;
    QWidget *widget;
    QRect expected;
};

void expectPlaces(const std::vector<Place> &places)
{
    for (const Place &p : places)
        EXPECT_EQ(p.widget->geometry(), p.expected) << p.name;
}

TEST_F(LoginFixture, the_login_panel_stands_at_the_top_and_the_menu_panel_fills_the_form_after_login)
{
    fMenuMorlidex->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fMenuMorlidex));
    EXPECT_EQ(fMenuMorlidex->size(), QSize(381, 258));
    expectPlaces({{"PanelLogin", fMenuMorlidex->PanelLogin, QRect(0, 0, 381, 49)},
                  {"ButtonLogin", fMenuMorlidex->ButtonLogin, QRect(16, 9, 81, 30)},
                  {"Label1", fMenuMorlidex->Label1, QRect(187, 0, 185, 15)}});
    // A click at the button's place in the form reaches the button.
    EXPECT_EQ(fMenuMorlidex->childAt(16 + 40, 9 + 15), fMenuMorlidex->ButtonLogin);

    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    expectPlaces({{"PanelMenu", fMenuMorlidex->PanelMenu, QRect(0, 0, 381, 258)},
                  {"ButtonFactFurn", fMenuMorlidex->ButtonFactFurn, QRect(16, 76, 129, 25)},
                  {"Label2", fMenuMorlidex->Label2, QRect(187, 0, 185, 15)},
                  {"Shape1", fMenuMorlidex->Shape1, QRect(-56, 64, 436, 1)}});
    EXPECT_EQ(fMenuMorlidex->childAt(16 + 60, 76 + 12), fMenuMorlidex->ButtonFactFurn);

    // Wider: the panel keeps its height, the version label its distance from the right edge.
    fMenuMorlidex->resize(481, 300);
    EXPECT_EQ(fMenuMorlidex->PanelMenu->geometry(), QRect(0, 0, 481, 300));
    EXPECT_EQ(fMenuMorlidex->Label2->geometry(), QRect(287, 0, 185, 15));
}

// The forms not shown at start get their controls when first shown.
TEST_F(LoginFixture, the_login_dialog_gets_its_controls_when_first_shown)
{
    TfrmLogin lazy(*dmCon, tarvokin::os::FolderSettings{(folder / "roaming").string(), (folder / "common").string()});
    EXPECT_EQ(lazy.Edit1, nullptr);
    EXPECT_EQ(lazy.Button1, nullptr);
    lazy.show();
    ASSERT_NE(lazy.Edit3, nullptr);
    EXPECT_TRUE(lazy.Edit3->isVisible());
    EXPECT_EQ(lazy.windowTitle(), frmLogin->windowTitle());
    EXPECT_EQ(lazy.size(), frmLogin->size());
    lazy.hide();
}

TEST_F(LoginFixture, the_login_dialog_opens_on_the_password_and_tabs_to_login_company_and_user)
{
    fMenuMorlidex->show();
    std::vector<std::string> focusOrder;
    QSize clientSize;
    QWidget *atButton = nullptr;
    pressLogin([&] {
        clientSize = frmLogin->size();
        atButton = frmLogin->childAt(77 + 30, 120 + 15);
        expectPlaces({{"Edit1", frmLogin->Edit1, QRect(77, 22, 268, 21)},
                      {"Edit2", frmLogin->Edit2, QRect(77, 54, 268, 21)},
                      {"Edit3", frmLogin->Edit3, QRect(77, 86, 268, 21)},
                      {"Button1", frmLogin->Button1, QRect(77, 120, 75, 30)}});
        for (int step = 0; step < 5; ++step) {
            QWidget *focused = frmLogin->focusWidget();
            focusOrder.push_back(focused ? focused->objectName().toStdString() : "none");
            if (focused)
                QTest::keyClick(focused, Qt::Key_Tab);
        }
    });
    EXPECT_EQ(clientSize, QSize(362, 158));
    EXPECT_EQ(atButton, frmLogin->Button1);
    EXPECT_EQ(focusOrder, (std::vector<std::string>{"Edit3", "Button1", "Edit1", "Edit2", "Edit3"}));

    // Shown again after the operator moved on, it opens on the password once more.
    std::string focusedAgain;
    pressLogin([&] {
        QWidget *focused = frmLogin->focusWidget();
        focusedAgain = focused ? focused->objectName().toStdString() : "none";
    });
    EXPECT_EQ(focusedAgain, "Edit3");
}

TEST_F(LoginFixture, esc_leaves_the_login_dialog_open_and_closing_it_cancels)
{
    fMenuMorlidex->show();
    bool openAfterEsc = false;
    QTimer::singleShot(0, frmLogin, [&] {
        type(hashed, "ana", "demo");
        QTest::keyClick(frmLogin->Edit3, Qt::Key_Escape);
        QTest::keyClick(frmLogin->Edit1, Qt::Key_Escape);
        openAfterEsc = frmLogin->isVisible();
        frmLogin->close(); // the window's close button
    });
    fMenuMorlidex->ButtonLogin->click();
    EXPECT_TRUE(openAfterEsc);
    EXPECT_EQ(frmLogin->result(), QDialog::Rejected);
    EXPECT_TRUE(fMenuMorlidex->PanelLogin->isVisible());
    EXPECT_EQ(dmCon->glUser, "");
    EXPECT_TRUE(errors.empty());
}

} // namespace
