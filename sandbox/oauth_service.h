#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/answer.h"
#include "sandbox/realistic_state.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The OAuth2 authorization server ("/anaf-oauth2/v1/authorize", "/token" and "/revoke"), the
// callback receiver of the authorization-code flow and the API's token test
// "/TestOauth/jaxrs/hello".
//
// The authorization step wants the operator's qualified client certificate (the oauth listener
// asks for it and refuses one from another authority), then redirects a known client_id at once,
// and only to the callback address registered for the application.
class OauthService {
public:
    static constexpr const char *callbackPath = "/AnafApi/v1/CallBack";

    explicit OauthService(RealisticState &state);

    // The redirect addresses every known client has registered.
    void setRegisteredCallbacks(std::vector<std::string> addresses);

    std::optional<Answer> authorizationServer(const RequestRecord &request);
    // Any GET path: 200 to a plain probe, {"code": ...} when the redirect brings a code.
    std::optional<Answer> callbackReceiver(const RequestRecord &request);
    // Token already checked by the caller.
    std::optional<Answer> hello(const RequestRecord &request);

private:
    Answer authorize(const RequestRecord &request);
    Answer token(const RequestRecord &request);
    Answer revoke(const RequestRecord &request);

    RealisticState &state_;
    std::vector<std::string> registeredCallbacks_;
};

} // namespace tarvokin::sandbox
