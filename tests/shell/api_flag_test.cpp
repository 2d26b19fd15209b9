// The API flag, set as the last step of a login through the program's own forms.
#include "anaf/u_dmProcAnaf.h"
#include "login_fixture.h"

#include <QLabel>

using login_test::LoginFixture;

namespace {

class ApiFlag : public LoginFixture {
protected:
    // Logs in afresh and gives the flag the login left.
    bool flagAfterLogin(const std::string &company, const std::string &user, const std::string &password)
    {
        startProgram();
        EXPECT_FALSE(dmProcAnaf->glUseAnafAPI);
        pressLogin([&] {
            type(company, user, password);
            frmLogin->Button1->click();
        });
        EXPECT_TRUE(fMenuMorlidex->PanelMenu->isVisibleTo(fMenuMorlidex));
        EXPECT_FALSE(dmProcAnaf->dsOauth2Emitent.isOpen());
        return dmProcAnaf->glUseAnafAPI;
    }
};

} // namespace

TEST_F(ApiFlag, is_true_exactly_when_the_user_has_an_efactura_client_with_or_without_a_token)
{
    EXPECT_TRUE(flagAfterLogin(hashed, "ana", "demo"));
    EXPECT_TRUE(flagAfterLogin(plain, "ion", "ion"));
    // The lookup is exact: "Ana" is another user, without a client.
    EXPECT_FALSE(flagAfterLogin(hashed, "Ana", "Demo"));

    // A client that is not in oauth2_client still counts.
    inCompany("UPDATE oauth2_client_serviciu_em SET cid = 'no-such-client' WHERE emitent = 'ion'");
    EXPECT_TRUE(flagAfterLogin(plain, "ion", "ion"));

    // A client for e-Transport alone does not.
    inCompany("UPDATE oauth2_client_serviciu_em SET serviciu = 'eTransp' WHERE emitent = 'ion'");
    EXPECT_FALSE(flagAfterLogin(plain, "ion", "ion"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ApiFlag, a_database_failure_at_the_last_step_is_shown_and_leaves_the_flag_false)
{
    inCompany("ALTER TABLE oauth2_client_serviciu_em RENAME TO oauth2_client_serviciu_em_gone");
    flagAfterLogin(hashed, "ana", "demo");
    EXPECT_FALSE(dmProcAnaf->glUseAnafAPI);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("oauth2_client_serviciu_em")) << errors[0].toStdString();
    EXPECT_EQ(fMenuMorlidex->LabelCui->text(), "12345674");
}
