// The OAuth2 token operations of the ANAF client: test, authorization-code flow, renewal and
// refresh.
#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "anaf/anaf_json.h"
#include "anaf/closed_on_exit.h"
#include "anaf/u_dmProcAnaf.h"
#include "common/text.h"
#include "company/u_dmCon.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

using namespace tarvokin;

namespace {

using nlohmann::json;

struct OAuthClient {
    std::string cid, cs, at, rt;
};

// The operator's OAuth2 client for a service, through the company data module's token query;
// std::nullopt when the operator has none. Columns of a missing oauth2_client row read as empty.
std::optional<OAuthClient> lookUpClient(db::Query &query, const std::string &user, const std::string &service)
{
    query.close();
    query.param("pEmitent").setString(user);
    query.param("pServiciu").setString(service);
    ClosedOnExit closed(query);
    query.open();
    if (query.recordCount() == 0)
        return std::nullopt;
    return OAuthClient{query.asString("cid"), query.asString("cs"), query.asString("at"), query.asString("rt")};
}

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A value named in an answer: the text of a top-level member of a JSON object (a string or a
// number; a token is never anything else), or the text after "name=" up to the next "&" in a
// plain-text or HTML body. Other content types carry none. A JSON body too large to read raises
// AnafError `operation` + " - EROARE - " + the size refusal.
std::optional<std::string> namedValue(const net::RestResponse &answer, const std::string &name, const char *operation)
{
    const std::string &type = answer.contentType();
    const std::string &body = answer.content();
    if (sameIgnoringCase(type, "application/json")) {
        if (const auto tooLarge = anaf_json::sizeRefusal(body))
            throw AnafError(std::string(operation) + " - EROARE - " + *tooLarge);
        return anaf_json::memberText(anaf_json::parseBounded<json>(body), name.c_str());
    }
    if (sameIgnoringCase(type, "text/plain") || sameIgnoringCase(type, "text/html")) {
        const std::size_t at = body.find(name + "=");
        if (at == std::string::npos)
            return std::nullopt;
        const std::size_t start = at + name.size() + 1;
        return body.substr(start, body.find('&', start) - start);
    }
    return std::nullopt;
}

void resetToDefaults(net::RestClient &client, net::RestRequest &request, net::RestResponse &response)
{
    client.resetToDefaults();
    request.resetToDefaults();
    response.resetToDefaults();
}

// Aims a request at `resource` on `base`, with no parameter left from an earlier request.
void aim(net::RestClient &client, net::RestRequest &request, const std::string &base, const std::string &resource,
         net::RestMethod method)
{
    client.setBaseUrl(base);
    request.setResource(resource);
    request.setMethod(method);
    request.clearParameters();
}

std::string statusAndBody(const net::RestResponse &answer)
{
    return std::to_string(answer.statusCode()) + ", content = " + excerpt(answer.content());
}

} // namespace

void TfProcAnaf::TestOAuthAnaf(const std::string &pServiciu)
{
    const std::string token = GetUserAccessToken(dmCon_.glUser, pServiciu);
    aim(RESTClient1, RESTRequest1, settings_.address(AnafSettings::Host::Api) + "/TestOauth/jaxrs/hello", "",
        net::RestMethod::Get);
    RESTRequest1.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequest1.addParameter("name", "Test Hello App!");
    RESTRequest1.execute();
    if (RESTResponse1.statusCode() != 200)
        throw AnafError("(TestOAuthAnaf) Eroare verificare autorizare AccessToken. StatusCode=" +
                        std::to_string(RESTResponse1.statusCode()) + ", content=" + RESTResponse1.content());
}

void TfProcAnaf::GenerareTokenAnaf(const std::string &pClientId, const std::string &pClientSecret,
                                   std::string &pAccessToken, std::string &pRefreshToken)
{
    pAccessToken.clear();
    pRefreshToken.clear();
    resetToDefaults(RESTClient1, RESTRequest1, RESTResponse1);

    std::string callback;
    {
        db::Query &registration = dataModule().dsOauth2ApiAnafKesp;
        registration.close();
        ClosedOnExit closed(registration);
        registration.open();
        callback = registration.asString("cbu");
    }
    // Without an address the probe would go nowhere useful and the authorization server would be
    // asked to redirect to nothing.
    if (callback.empty())
        throw AnafError("(GenerareTokenAnaf) - EROARE - Nu este completat CallBack URL (tabela oauth2_api_anaf_kesp)");

    RESTClient1.setBaseUrl(callback);
    RESTRequest1.execute();
    if (RESTResponse1.statusCode() != 200)
        throw AnafError("(GenerareTokenAnaf) - EROARE - Nu functioneaza CallBack URL. Status Code = " +
                        statusAndBody(RESTResponse1));

    resetToDefaults(RESTClient1, RESTRequest1, RESTResponse1);
    RESTRequest1.setClient(RESTClient1);
    RESTRequest1.setResponse(RESTResponse1);
    const std::string server = settings_.address(AnafSettings::Host::Oauth);

    // The authorization server redirects to the callback receiver, whose answer is the one read.
    aim(RESTClient1, RESTRequest1, server, "/anaf-oauth2/v1/authorize", net::RestMethod::Get);
    RESTRequest1.addParameter("response_type", "code");
    RESTRequest1.addParameter("token_content_type", "jwt");
    RESTRequest1.addParameter("client_id", pClientId);
    RESTRequest1.addParameter("redirect_uri", callback);
    RESTRequest1.execute();
    if (RESTResponse1.statusCode() != 200)
        throw AnafError("(GenerareTokenAnaf) - EROARE obtinere cod autorizare. Status Code = " +
                        statusAndBody(RESTResponse1));
    const std::optional<std::string> code = namedValue(RESTResponse1, "code", "(GenerareTokenAnaf)");
    if (!code)
        throw AnafError("(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit codul de autorizare.RaspunsANAF: " +
                        excerpt(RESTResponse1.content()));
    if (code->empty())
        return;

    aim(RESTClient1, RESTRequest1, server, "/anaf-oauth2/v1/token", net::RestMethod::Post);
    RESTRequest1.addParameter("response_type", "token");
    RESTRequest1.addParameter("token_content_type", "jwt");
    RESTRequest1.addParameter("code", *code);
    RESTRequest1.addParameter("client_id", pClientId);
    RESTRequest1.addParameter("client_secret", pClientSecret);
    RESTRequest1.addParameter("redirect_uri", callback);
    RESTRequest1.addParameter("grant_type", "authorization_code");
    RESTRequest1.execute();
    if (RESTResponse1.statusCode() != 200)
        throw AnafError("(GenerareTokenAnaf) - EROARE obtinere AccessToken si RefreshToken. Status Code = " +
                        statusAndBody(RESTResponse1));

    const std::optional<std::string> access = namedValue(RESTResponse1, "access_token", "(GenerareTokenAnaf)");
    if (!access)
        throw AnafError("(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit AccessToken.");
    pAccessToken = *access;
    const std::optional<std::string> refresh = namedValue(RESTResponse1, "refresh_token", "(GenerareTokenAnaf)");
    if (!refresh)
        throw AnafError("(GenerareTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit RefreshToken.");
    pRefreshToken = *refresh;
}

void TfProcAnaf::ReinnoireTokenAnaf(const std::string &pUser, const std::string &pServiciu, std::string &pAccessToken,
                                    std::string &pRefreshToken)
{
    pAccessToken.clear();
    pRefreshToken.clear();
    const std::optional<OAuthClient> client = lookUpClient(dmCon_.dsOauth2Emitent, pUser, pServiciu);
    if (!client)
        throw AnafError("(ReinnoireTokenAnaf) - " + noOAuthClientMessage(pUser, pServiciu));
    if (client->cs.empty())
        throw AnafError("(ReinnoireTokenAnaf) - Nu aveti completat Client Secret in tabela \"oauth2_client\". ");

    try {
        GenerareTokenAnaf(client->cid, client->cs, pAccessToken, pRefreshToken);
    } catch (const std::exception &e) {
        throw AnafError(e.what());
    }
    if (pAccessToken.empty() || pRefreshToken.empty())
        return;
    PgSQLUpd_oauth2_client.param("pAccessToken").setString(pAccessToken);
    PgSQLUpd_oauth2_client.param("pRefreshToken").setString(pRefreshToken);
    PgSQLUpd_oauth2_client.param("pCid").setString(client->cid);
    PgSQLUpd_oauth2_client.execute();
}

void TfProcAnaf::RefreshTokenAnaf(const std::string &pUser, const std::string &pServiciu, int &pStatusCode,
                                  std::string &pStatusText, std::string &pContent)
{
    pStatusText.clear();
    pContent.clear();
    resetToDefaults(RESTClientAnaf, RESTRequestAnaf, RESTResponseAnaf);
    const std::optional<OAuthClient> client = lookUpClient(dmCon_.dsOauth2Emitent, pUser, pServiciu);
    if (!client)
        throw AnafError(noOAuthClientMessage(pUser, pServiciu));

    aim(RESTClientAnaf, RESTRequestAnaf, settings_.address(AnafSettings::Host::Oauth), "/anaf-oauth2/v1/token",
        net::RestMethod::Post);
    RESTRequestAnaf.addParameter("response_type", "token");
    RESTRequestAnaf.addParameter("client_id", client->cid);
    RESTRequestAnaf.addParameter("client_secret", client->cs);
    RESTRequestAnaf.addParameter("refresh_token", client->rt);
    RESTRequestAnaf.addParameter("grant_type", "refresh_token");
    RESTRequestAnaf.execute();

    if (RESTResponseAnaf.statusCode() == 200) {
        if (const auto tooLarge = anaf_json::sizeRefusal(RESTResponseAnaf.content()))
            throw AnafError("(RefreshTokenAnaf) - EROARE - " + *tooLarge);
        const json parsed = anaf_json::parseBounded<json>(RESTResponseAnaf.content());
        if (!parsed.is_object())
            throw AnafError("(RefreshTokenAnaf) Eroare la parsare Json");
        // A token that is no text is no token: it reads as missing, and nothing is stored.
        const std::string access = anaf_json::memberText(parsed, "access_token").value_or("");
        const std::string refresh = anaf_json::memberText(parsed, "refresh_token").value_or("");
        if (access.empty())
            throw AnafError("(RefreshTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit AccessToken");
        if (refresh.empty())
            throw AnafError("(RefreshTokenAnaf) - EROARE - In raspunsul ANAF nu s-a gasit RefreshToken");

        db::Query &stored = dataModule().dsOauth2Client;
        stored.close();
        stored.param("pCid").setString(client->cid);
        ClosedOnExit closed(stored);
        stored.open();
        // The old refresh token is spent now: a client mapped without its oauth2_client row gets
        // one rather than losing the new tokens.
        if (stored.recordCount() == 0) {
            stored.append();
            stored.setString("cid", client->cid);
        } else {
            stored.edit();
        }
        stored.setString("at", access);
        stored.setString("rt", refresh);
        stored.post();
    }
    pStatusCode = RESTResponseAnaf.statusCode();
    pStatusText = RESTResponseAnaf.statusText();
    pContent = RESTResponseAnaf.content();
}
