#include "sandbox/realistic_state.h"

#include <cstdio>

#include <openssl/rand.h>

#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

struct DemoClient {
    const char *id;
    const char *secret;
    const char *accessToken;
    const char *refreshToken;
};

// The demo database is seeded with these; they must stay as they are.
const DemoClient demoClients[] = {
    {"66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef",
     "e121e112afb09be95fcf68dae433928f39f8d319e920fb85b806aea804de827f", "tvk-demo-at-ana",
     "tvk-demo-rt-ana"},
    {"0f15809e504d17b2a3fa58afe9f8224026ea26b7148a3a3d",
     "e0518d6c048af97a5b4b5262d2c0bb9819815824cef47d23aa700d3355e43057", "tvk-demo-at-ion",
     "tvk-demo-rt-ion"},
    // The operator of the second company (Identities), for calls made on another company's behalf.
    {"5d2c41e09a7b38f6c1e0d4a2b9f7e6c3d8a1b0f2e4c6d8a0",
     "9b4e7a21c5d03f8e6a1b2c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7081", "tvk-demo-at-radu",
     "tvk-demo-rt-radu"},
};

std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
        throw SandboxError("no random bytes");
    std::string text;
    char pair[3];
    for (unsigned char byte : raw) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

} // namespace

void RealisticState::seed()
{
    for (const auto &demo : demoClients) {
        clients_[demo.id] = demo.secret;
        accessTokens_[demo.accessToken] = AccessToken{demo.id, 0};
        refreshTokens_[demo.refreshToken] = demo.id;
    }
}

bool RealisticState::knowsAccessToken(const std::string &token, std::int64_t nowMillis) const
{
    std::lock_guard lock(mutex_);
    auto found = accessTokens_.find(token);
    return found != accessTokens_.end() &&
           (found->second.expiresMillis == 0 || nowMillis < found->second.expiresMillis);
}

std::optional<std::string> RealisticState::clientOfAccessToken(const std::string &token,
                                                              std::int64_t nowMillis) const
{
    std::lock_guard lock(mutex_);
    auto found = accessTokens_.find(token);
    if (found == accessTokens_.end() ||
        (found->second.expiresMillis != 0 && nowMillis >= found->second.expiresMillis))
        return std::nullopt;
    return found->second.clientId;
}

bool RealisticState::knowsClient(const std::string &clientId) const
{
    std::lock_guard lock(mutex_);
    return clients_.count(clientId) != 0;
}

bool RealisticState::clientMatches(const std::string &clientId, const std::string &secret) const
{
    std::lock_guard lock(mutex_);
    auto found = clients_.find(clientId);
    return found != clients_.end() && found->second == secret;
}

std::string RealisticState::newAuthorizationCode(const std::string &clientId,
                                                 const std::string &redirectUri)
{
    std::lock_guard lock(mutex_);
    std::string code = "tvk-code-" + randomHex(16);
    journal_.append(StateJournal::setChange("codes", code,
                                            {{"client", clientId}, {"redirect_uri", redirectUri}}));
    codes_[code] = Code{clientId, redirectUri};
    compactIfDue();
    return code;
}

TokenPair RealisticState::issueTokens(const std::string &clientId, std::int64_t nowMillis)
{
    TokenPair tokens{"tvk-at-" + randomHex(24), "tvk-rt-" + randomHex(24), tokenLifetimeSeconds};
    const std::int64_t expires = nowMillis + tokenLifetimeSeconds * 1000;
    journal_.append(StateJournal::setChange("access_tokens", tokens.accessToken,
                                            {{"client", clientId}, {"expires", expires}}));
    journal_.append(StateJournal::setChange("refresh_tokens", tokens.refreshToken, clientId));
    accessTokens_[tokens.accessToken] = AccessToken{clientId, expires};
    refreshTokens_[tokens.refreshToken] = clientId;
    compactIfDue();
    return tokens;
}

std::optional<TokenPair> RealisticState::redeemCode(const std::string &code,
                                                    const std::string &clientId,
                                                    std::int64_t nowMillis)
{
    std::lock_guard lock(mutex_);
    auto found = codes_.find(code);
    if (found == codes_.end() || found->second.clientId != clientId)
        return std::nullopt;
    journal_.append(StateJournal::eraseChange("codes", code));
    codes_.erase(found);
    return issueTokens(clientId, nowMillis);
}

bool RealisticState::revoke(const std::string &token, const std::string &clientId)
{
    std::lock_guard lock(mutex_);
    bool revoked = false;
    if (auto access = accessTokens_.find(token);
        access != accessTokens_.end() && access->second.clientId == clientId) {
        accessTokens_.erase(access);
        journal_.append(StateJournal::eraseChange("access_tokens", token));
        revoked = true;
    }
    if (auto refresh = refreshTokens_.find(token);
        refresh != refreshTokens_.end() && refresh->second == clientId) {
        refreshTokens_.erase(refresh);
        journal_.append(StateJournal::eraseChange("refresh_tokens", token));
        revoked = true;
    }
    return revoked;
}

std::optional<TokenPair> RealisticState::refresh(const std::string &refreshToken,
                                                 const std::string &clientId,
                                                 std::int64_t nowMillis)
{
    std::lock_guard lock(mutex_);
    auto found = refreshTokens_.find(refreshToken);
    if (found == refreshTokens_.end() || found->second != clientId)
        return std::nullopt;
    journal_.append(StateJournal::eraseChange("refresh_tokens", refreshToken));
    refreshTokens_.erase(found);
    return issueTokens(clientId, nowMillis);
}

} // namespace tarvokin::sandbox
