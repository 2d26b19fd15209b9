#pragma once
// The ANAF client: every exchange with ANAF and the public time services goes through the
// components of this never-shown form, which live for the whole run and are shared by all
// operations. An operation sets on them only what it needs; every other setting keeps what the
// previous operation on the same component left.
//
// The collaborators come from outside: the company data module at construction, the client's data
// module through setDataModule() once it exists, the addresses and TLS settings from the
// configuration. Everything runs on the calling (user-interface) thread and blocks it.

#include "anaf/anaf_settings.h"
#include "anaf/oauth2_authenticator.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/net/net_http_client.h"
#include "platform/net/net_http_request.h"
#include "platform/net/rest_client.h"
#include "platform/net/rest_request.h"
#include "platform/net/rest_response.h"

#include <string>

class TdmCon;
class TdmProcAnaf;

class TfProcAnaf {
public:
    TfProcAnaf(TdmCon &dmCon, AnafSettings settings);
    TfProcAnaf(const TfProcAnaf &) = delete;
    TfProcAnaf &operator=(const TfProcAnaf &) = delete;

    void setDataModule(TdmProcAnaf &dmProcAnaf) { dmProcAnaf_ = &dmProcAnaf; }
    // Throws std::logic_error until setDataModule() has been called.
    TdmProcAnaf &dataModule() const;
    const AnafSettings &settings() const { return settings_; }

    tarvokin::net::NetHttpClient NetHTTPClient1;
    tarvokin::net::NetHttpRequest NetHTTPRequest1;
    // The digital_certif rows of one serial number (pSerialNo).
    tarvokin::db::Query dsDigitalCertif;
    tarvokin::net::RestClient RESTClient1;
    tarvokin::net::RestRequest RESTRequest1;
    tarvokin::net::RestResponse RESTResponse1;
    tarvokin::net::RestClient RESTClientAnaf;
    tarvokin::net::RestRequest RESTRequestAnaf;
    tarvokin::net::RestResponse RESTResponseAnaf;
    OAuth2Authenticator OAuth2AuthenticatorAnaf;
    // Stores renewed tokens: at := pAccessToken, rt := pRefreshToken of the client pCid.
    tarvokin::db::SqlStatement PgSQLUpd_oauth2_client;

    // The stored access token of `pUser` for the service `pServiciu` (empty when the mapped client
    // has no row or no token); throws AnafError when the user has no client for the service.
    // Read afresh on every call through the company data module's dsOauth2Emitent.
    std::string GetUserAccessToken(const std::string &pUser, const std::string &pServiciu);

    // The certificate choice of the three clients: the first candidate whose serial number stands
    // in exactly one digital_certif row and that is valid at today's 00:00 local time (both
    // bounds included); throws AnafError "Nu exista nici un certificat valid" when none is.
    void NetHTTPClient1NeedClientCertificate(tarvokin::net::NetHttpClient &Sender, tarvokin::net::NetHttpRequest &Request,
                                             const tarvokin::net::CertificateList &ACertList, int &AnIndex);
    void RESTClient1NeedClientCertificate(tarvokin::net::RestClient &Sender, tarvokin::net::RestRequest &Request,
                                          const tarvokin::net::CertificateList &ACertList, int &AnIndex);
    void RESTClientAnafNeedClientCertificate(tarvokin::net::RestClient &Sender, tarvokin::net::RestRequest &Request,
                                             const tarvokin::net::CertificateList &ACertList, int &AnIndex);

private:
    void ChooseClientCertificate(const tarvokin::net::CertificateList &candidates, int &index);

    TdmCon &dmCon_;
    TdmProcAnaf *dmProcAnaf_ = nullptr;
    AnafSettings settings_;
};
