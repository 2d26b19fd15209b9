#include "sandbox/oauth_service.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "sandbox/bucharest_clock.h"

namespace tarvokin::sandbox {

namespace {

using nlohmann::json;

Answer oauthError(int status, const std::string &error, const std::string &description)
{
    return Answer::json(status, {{"error", error}, {"error_description", description}});
}

// Client credentials from "Authorization: Basic base64(id:secret)", when given that way.
std::optional<std::pair<std::string, std::string>> basicCredentials(const RequestRecord &request)
{
    auto header = request.header("Authorization");
    if (!header || header->rfind("Basic ", 0) != 0)
        return std::nullopt;
    std::string encoded = header->substr(6);
    std::string decoded(encoded.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(decoded.data()),
                                 reinterpret_cast<const unsigned char *>(encoded.data()),
                                 static_cast<int>(encoded.size()));
    if (length < 0)
        return std::nullopt;
    decoded.resize(static_cast<std::size_t>(length));
    while (!decoded.empty() && decoded.back() == '\0') // padding decodes to zero bytes
        decoded.pop_back();
    auto colon = decoded.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return std::make_pair(decoded.substr(0, colon), decoded.substr(colon + 1));
}

// Client credentials from the Basic header or, failing that, the form.
std::pair<std::string, std::string> clientCredentials(const RequestRecord &request)
{
    if (auto basic = basicCredentials(request))
        return *basic;
    return {request.param("client_id").value_or(""), request.param("client_secret").value_or("")};
}

Answer badClient()
{
    return oauthError(400, "invalid_client", "Client authentication failed");
}

} // namespace

OauthService::OauthService(RealisticState &state) : state_(state) {}

void OauthService::setRegisteredCallbacks(std::vector<std::string> addresses)
{
    registeredCallbacks_ = std::move(addresses);
}

std::optional<Answer> OauthService::authorizationServer(const RequestRecord &request)
{
    if (request.path == "/anaf-oauth2/v1/authorize" && request.method == "GET")
        return authorize(request);
    if (request.path == "/anaf-oauth2/v1/token" && request.method == "POST")
        return token(request);
    if (request.path == "/anaf-oauth2/v1/revoke" && request.method == "POST")
        return revoke(request);
    return std::nullopt;
}

Answer OauthService::authorize(const RequestRecord &request)
{
    auto responseType = request.param("response_type");
    auto clientId = request.param("client_id");
    auto redirect = request.param("redirect_uri");
    if (!clientId || !redirect || redirect->empty())
        return oauthError(400, "invalid_request", "client_id si redirect_uri sunt obligatorii");
    if (!responseType || *responseType != "code")
        return oauthError(400, "unsupported_response_type", "response_type trebuie sa fie code");
    if (!state_.knowsClient(*clientId))
        return oauthError(400, "invalid_client", "Client necunoscut: " + *clientId);
    if (std::find(registeredCallbacks_.begin(), registeredCallbacks_.end(), *redirect) ==
        registeredCallbacks_.end())
        return oauthError(400, "invalid_request",
                          "redirect_uri nu este adresa de callback inregistrata pentru aplicatie");
    if (!request.clientCertificateSerial)
        return Answer::text(403,
                            "<html><head><title>Acces interzis</title></head><body>Autentificarea "
                            "cere un certificat digital calificat.</body></html>",
                            "text/html");
    std::string code = state_.newAuthorizationCode(*clientId, *redirect);
    Answer answer;
    answer.status = 302;
    answer.headers.emplace_back(
        "Location", *redirect + (redirect->find('?') == std::string::npos ? "?" : "&") + "code=" + code);
    return answer;
}

Answer OauthService::token(const RequestRecord &request)
{
    auto [clientId, secret] = clientCredentials(request);
    if (!state_.clientMatches(clientId, secret))
        return badClient();

    std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    std::string grant = request.param("grant_type").value_or("");
    std::optional<TokenPair> tokens;
    if (grant == "authorization_code") {
        tokens = state_.redeemCode(request.param("code").value_or(""), clientId, now);
        if (!tokens)
            return oauthError(400, "invalid_grant", "Codul de autorizare nu este valid");
    } else if (grant == "refresh_token") {
        tokens = state_.refresh(request.param("refresh_token").value_or(""), clientId, now);
        if (!tokens)
            return oauthError(400, "invalid_grant", "Refresh token invalid");
    } else {
        return oauthError(400, "unsupported_grant_type", "grant_type nesuportat: " + grant);
    }
    return Answer::json(200, {{"access_token", tokens->accessToken},
                              {"token_type", "Bearer"},
                              {"refresh_token", tokens->refreshToken},
                              {"expires_in", tokens->expiresIn},
                              {"scope", ""}});
}

// Revocation answers 200 whether or not the token was known, so that it reveals nothing.
Answer OauthService::revoke(const RequestRecord &request)
{
    auto [clientId, secret] = clientCredentials(request);
    if (!state_.clientMatches(clientId, secret))
        return badClient();
    auto token = request.param("token");
    if (!token || token->empty())
        return oauthError(400, "invalid_request", "token este obligatoriu");
    state_.revoke(*token, clientId);
    return Answer::text(200, "", "application/json");
}

std::optional<Answer> OauthService::callbackReceiver(const RequestRecord &request)
{
    if (request.method != "GET")
        return std::nullopt;
    if (auto code = request.param("code"))
        return Answer::json(200, {{"code", *code}});
    return Answer::text(200, "Tarvokin sandbox: OAuth2 callback receiver");
}

std::optional<Answer> OauthService::hello(const RequestRecord &request)
{
    if (request.path != "/TestOauth/jaxrs/hello" || request.method != "GET")
        return std::nullopt;
    return Answer::text(200, "Salut " + request.param("name").value_or(""));
}

} // namespace tarvokin::sandbox
