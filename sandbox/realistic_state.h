#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/daily_counter.h"
#include "sandbox/efactura_upload.h"
#include "sandbox/options.h"
#include "sandbox/received_invoices.h"
#include "sandbox/spv_message.h"
#include "sandbox/state_journal.h"
#include "sandbox/token_pair.h"
#include "sandbox/transport_upload.h"

namespace tarvokin::sandbox {

// What the realistic services remember: OAuth2 clients and tokens, e-Factura uploads and their
// SPV messages, e-Transport declarations. Thread-safe.
//
// Kept in the state folder (StateJournal), so a restarted sandbox goes on where it stopped. Every
// change is journalled before it is made in memory; the snapshot is rewritten at start, at
// destruction and every `compactEvery` changes.
//
// The demo's two OAuth2 clients and their tokens are always known; their access tokens never
// expire. Of the received invoices only their series is stored (ReceivedInvoices): each start
// makes them again with the same ids and dates, and those received since.
class RealisticState {
public:
    static constexpr std::int64_t tokenLifetimeSeconds = 7776000; // 90 days
    static constexpr int compactEvery = 2000;

    explicit RealisticState(const Options &options);
    ~RealisticState();
    RealisticState(const RealisticState &) = delete;
    RealisticState &operator=(const RealisticState &) = delete;

    void setProcessingDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds processingDelay() const;
    const std::string &companyCif() const { return companyCif_; }
    EfacturaLimits limits() const;
    // Also starts the day's counts afresh.
    void setLimits(const EfacturaLimits &limits);
    // Counts a call against a per-day limit (DailyCounter); kept in memory only.
    bool admitToday(const std::string &key, int limit, std::int64_t nowMillis);

    bool knowsAccessToken(const std::string &token, std::int64_t nowMillis) const;
    // The OAuth2 client a live access token was issued to; nothing for an unknown or expired one.
    std::optional<std::string> clientOfAccessToken(const std::string &token,
                                                   std::int64_t nowMillis) const;
    bool knowsClient(const std::string &clientId) const;
    bool clientMatches(const std::string &clientId, const std::string &secret) const;
    std::string newAuthorizationCode(const std::string &clientId, const std::string &redirectUri);
    // A code is good once, for the client it was given to.
    std::optional<TokenPair> redeemCode(const std::string &code, const std::string &clientId,
                                        std::int64_t nowMillis);
    // Rotates: the old refresh token is spent, a new access and refresh token are issued.
    std::optional<TokenPair> refresh(const std::string &refreshToken, const std::string &clientId,
                                     std::int64_t nowMillis);
    // Forgets an access or refresh token of the client; false when the client has no such token.
    bool revoke(const std::string &token, const std::string &clientId);

    // Assigns the index and the message ids and stores it. An "ok" invoice whose seller, number
    // and issue date match an earlier "ok" one turns "nok": ANAF takes an invoice once.
    EfacturaUpload recordUpload(EfacturaUpload upload);
    std::optional<EfacturaUpload> upload(const std::string &environment, std::uint64_t index) const;
    // "in prelucrare" until the processing delay has passed, then the verdict.
    std::string stateOf(const EfacturaUpload &upload, std::int64_t nowMillis) const;
    bool processed(std::int64_t uploadedMillis, std::int64_t nowMillis) const;

    // Every message made by `nowMillis` (uploads count once processed), newest first.
    std::vector<SpvMessage> messages(const std::string &environment, std::int64_t nowMillis) const;
    std::optional<SpvMessage> message(const std::string &environment, std::uint64_t id,
                                      std::int64_t nowMillis) const;

    TransportUpload recordTransport(TransportUpload upload);
    std::optional<TransportUpload> transport(const std::string &environment,
                                             std::uint64_t index) const;
    std::vector<TransportUpload> transports(const std::string &environment,
                                            const std::string &cif) const;
    std::string nextUit();

private:
    struct AccessToken {
        std::string clientId;
        std::int64_t expiresMillis = 0; // 0: never
    };
    struct Code {
        std::string clientId;
        std::string redirectUri;
    };

    void seed();
    // Takes over what a loaded snapshot and journal hold.
    void restore(const nlohmann::json &state);
    // Writes the snapshot and empties the journal. Mutex held (or not yet shared).
    void compact();
    // Snapshot once `compactEvery` changes are journalled; called after a change is made in
    // memory, so that the snapshot holds every journalled change. Mutex held.
    void compactIfDue();
    TokenPair issueTokens(const std::string &clientId, std::int64_t nowMillis);
    std::vector<SpvMessage> messagesOf(const EfacturaUpload &upload) const;

    mutable std::mutex mutex_;
    StateJournal journal_;
    EfacturaLimits limits_;
    DailyCounter today_;
    std::string companyCif_;
    std::chrono::milliseconds processingDelay_;
    std::map<std::string, std::string> clients_; // id -> secret
    std::map<std::string, AccessToken> accessTokens_;
    std::map<std::string, std::string> refreshTokens_; // token -> client id
    std::map<std::string, Code> codes_;
    std::uint64_t nextUploadIndex_ = 5001000001;
    std::uint64_t nextMessageId_ = 3001000001;
    std::uint64_t nextTransportIndex_ = 4001000001;
    std::uint64_t nextUit_ = 1;
    std::vector<EfacturaUpload> uploads_;
    std::vector<TransportUpload> transports_;
    // Grows as time passes, so read under the mutex even by const members.
    mutable ReceivedInvoices received_;
};

} // namespace tarvokin::sandbox
