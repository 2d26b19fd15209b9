// The main form's "Facturi furnizori" and the workbench inside the running program.
#include "shell/login_fixture.h"

#include "workbench/u_fMorlidex_Fact.h"

#include <QApplication>
#include <QDateEdit>

using namespace login_test;

namespace {

TEST_F(LoginFixture, facturi_furnizori_shows_the_one_workbench_and_closing_it_only_hides_it)
{
    fMenuMorlidex->show();
    pressLogin([&] {
        type(hashed, "ana", "demo");
        frmLogin->Button1->click();
    });
    ASSERT_TRUE(fMenuMorlidex->PanelMenu->isVisible());
    TfMorlidex_Fact *workbench = fMorlidex_Fact;
    ASSERT_NE(workbench, nullptr);
    EXPECT_FALSE(workbench->isVisible()); // created hidden at start

    fMenuMorlidex->ButtonFactFurn->click();
    EXPECT_TRUE(workbench->isVisible());
    EXPECT_FALSE(workbench->isModal());
    workbench->cxDateEditDataIncep->setDate(QDate::currentDate().addDays(-100));
    workbench->ButtonCauta->click();
    EXPECT_EQ(workbench->dsDoc.recordCount(), 61); // the demo's listed documents

    fMenuMorlidex->ButtonFactFurn->click(); // already shown: the same window, in front
    EXPECT_EQ(fMorlidex_Fact, workbench);
    EXPECT_TRUE(workbench->isVisible());

    workbench->close();
    EXPECT_FALSE(workbench->isVisible());
    EXPECT_TRUE(fMenuMorlidex->isVisible());
    fMenuMorlidex->ButtonFactFurn->click();
    EXPECT_TRUE(workbench->isVisible());
    EXPECT_EQ(workbench->cxDateEditDataIncep->date(), QDate::currentDate().addDays(-100));
    EXPECT_EQ(workbench->dsDoc.recordCount(), 61);
    EXPECT_TRUE(errors.empty());
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
