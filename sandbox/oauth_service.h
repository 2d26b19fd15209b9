#pragma once

#include <optional>

#include "sandbox/answer.h"
#include "sandbox/realistic_state.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The OAuth2 authorization server ("/anaf-oauth2/v1/authorize" and "/token"), the callback
// receiver of the authorization-code flow and the API's token test "/TestOauth/jaxrs/hello".
// The authorization step asks for no certificate login: a known client_id is redirected at once.
class OauthService {
public:
    explicit OauthService(RealisticState &state);

    std::optional<Answer> authorizationServer(const RequestRecord &request);
    // Any GET path: 200 to a plain probe, {"code": ...} when the redirect brings a code.
    std::optional<Answer> callbackReceiver(const RequestRecord &request);
    // Token already checked by the caller.
    std::optional<Answer> hello(const RequestRecord &request);

private:
    Answer authorize(const RequestRecord &request);
    Answer token(const RequestRecord &request);

    RealisticState &state_;
};

} // namespace tarvokin::sandbox
