#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "platform/db/field_list.h"
#include "shell/u_dmCon.h"

#include <stdexcept>

using namespace tarvokin;

namespace {

constexpr int kFormTimeoutMs = 60000;

// Closes a query on every way out of a scope.
class ClosedOnExit {
public:
    explicit ClosedOnExit(db::Query &query) : query_(query) {}
    ~ClosedOnExit() { query_.close(); }
    ClosedOnExit(const ClosedOnExit &) = delete;
    ClosedOnExit &operator=(const ClosedOnExit &) = delete;

private:
    db::Query &query_;
};

std::string baseOr(const AnafSettings &settings, AnafSettings::Host host)
{
    try {
        return settings.address(host);
    } catch (const os::ConfigError &) {
        return {}; // every operation sets the base address again, and fails there when it is missing
    }
}

} // namespace

TfProcAnaf::TfProcAnaf(TdmCon &dmCon, AnafSettings settings)
    : NetHTTPRequest1(NetHTTPClient1),
      dsDigitalCertif(dmCon.conKesp, "dsDigitalCertif", "select * from digital_certif where serial_no = :pSerialNo",
                      db::parseFieldList("serial_no: text(100), required")),
      RESTRequest1(RESTClient1, RESTResponse1),
      RESTClientAnaf(baseOr(settings, AnafSettings::Host::Api)),
      RESTRequestAnaf(RESTClientAnaf, RESTResponseAnaf),
      PgSQLUpd_oauth2_client(dmCon.conKesp, "PgSQLUpd_oauth2_client",
                             "update oauth2_client set at = :pAccessToken, rt = :pRefreshToken where cid = :pCid"),
      dmCon_(dmCon),
      settings_(std::move(settings))
{
    dsDigitalCertif.param("pSerialNo").setKind(db::FieldKind::LongText);
    for (const char *name : {"pAccessToken", "pRefreshToken", "pCid"})
        PgSQLUpd_oauth2_client.param(name).setKind(db::FieldKind::LongText);

    NetHTTPClient1.setTls(settings_.tls);
    NetHTTPClient1.setOnNeedClientCertificate(
        [this](net::NetHttpClient &sender, net::NetHttpRequest &request, const net::CertificateList &list, int &index) {
            NetHTTPClient1NeedClientCertificate(sender, request, list, index);
        });
    for (net::RestClient *client : {&RESTClient1, &RESTClientAnaf}) {
        client->setConnectTimeout(kFormTimeoutMs);
        client->setReadTimeout(kFormTimeoutMs);
        client->setTls(settings_.tls);
    }
    RESTClient1.setOnNeedClientCertificate(
        [this](net::RestClient &sender, net::RestRequest &request, const net::CertificateList &list, int &index) {
            RESTClient1NeedClientCertificate(sender, request, list, index);
        });
    RESTClientAnaf.setOnNeedClientCertificate(
        [this](net::RestClient &sender, net::RestRequest &request, const net::CertificateList &list, int &index) {
            RESTClientAnafNeedClientCertificate(sender, request, list, index);
        });

    std::string oauth = settings_.oauth;
    while (!oauth.empty() && oauth.back() == '/')
        oauth.pop_back();
    OAuth2AuthenticatorAnaf.accessTokenEndpoint = oauth + "/anaf-oauth2/v1/token";
    OAuth2AuthenticatorAnaf.authorizationEndpoint = oauth + "/anaf-oauth2/v1/authorize";
    OAuth2AuthenticatorAnaf.clientId = "4f1c2a9e7b3d5068c1e2f3a4b5c6d7e8f90a1b2c3d4e5f60";
    OAuth2AuthenticatorAnaf.clientSecret = "9a8b7c6d5e4f30211203f4e5d6c7b8a99a8b7c6d5e4f30211203f4e5d6c7b8a9";
    OAuth2AuthenticatorAnaf.redirectionEndpoint = "https://localhost:50000/AnafApi/v1/CallBack";
    OAuth2AuthenticatorAnaf.responseType = "token";
}

TdmProcAnaf &TfProcAnaf::dataModule() const
{
    if (!dmProcAnaf_)
        throw std::logic_error("TfProcAnaf: the data module is not set");
    return *dmProcAnaf_;
}

std::string TfProcAnaf::GetUserAccessToken(const std::string &pUser, const std::string &pServiciu)
{
    db::Query &token = dmCon_.dsOauth2Emitent;
    token.close();
    token.param("pEmitent").setString(pUser);
    token.param("pServiciu").setString(pServiciu);
    ClosedOnExit closed(token);
    token.open();
    if (token.recordCount() > 0)
        return token.asString("at");
    throw AnafError("Userul \"" + pUser + "\", nu are drepturi de acces la serviciul = \"" + pServiciu +
                    "\" (tabela oauth2_client_serviciu_em)");
}

void TfProcAnaf::ChooseClientCertificate(const net::CertificateList &candidates, int &index)
{
    ClosedOnExit closed(dsDigitalCertif);
    // Validity is judged at the start of today: a certificate that starts later today is not yet
    // valid, one that expires later today still is.
    const DateTime midnight = startOfDay(today());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const net::CertificateCandidate &candidate = candidates[i];
        dsDigitalCertif.close();
        dsDigitalCertif.param("pSerialNo").setString(candidate.serialNumber);
        dsDigitalCertif.open();
        if (dsDigitalCertif.recordCount() == 1 && candidate.validFrom <= midnight && midnight <= candidate.validTo) {
            index = static_cast<int>(i);
            return;
        }
    }
    throw AnafError("Nu exista nici un certificat valid");
}

void TfProcAnaf::NetHTTPClient1NeedClientCertificate(net::NetHttpClient &, net::NetHttpRequest &,
                                                     const net::CertificateList &ACertList, int &AnIndex)
{
    ChooseClientCertificate(ACertList, AnIndex);
}

void TfProcAnaf::RESTClient1NeedClientCertificate(net::RestClient &, net::RestRequest &,
                                                  const net::CertificateList &ACertList, int &AnIndex)
{
    ChooseClientCertificate(ACertList, AnIndex);
}

void TfProcAnaf::RESTClientAnafNeedClientCertificate(net::RestClient &, net::RestRequest &,
                                                     const net::CertificateList &ACertList, int &AnIndex)
{
    ChooseClientCertificate(ACertList, AnIndex);
}
