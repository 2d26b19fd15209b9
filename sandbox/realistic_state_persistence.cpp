#include "sandbox/realistic_state.h"

#include <nlohmann/json.hpp>

#include "sandbox/bucharest_clock.h"
#include "sandbox/realistic_state_internal.h"
#include "sandbox/received_invoices.h"

namespace tarvokin::sandbox {

namespace {

using nlohmann::json;

json toJson(const ReceivedInvoices::Series &series)
{
    return {{"cif", series.companyCif},
            {"count", series.count},
            {"anchor", series.anchorMillis},
            {"first_sequence", series.firstSequence}};
}

// Nothing in a state from before received invoices were kept.
std::optional<ReceivedInvoices::Series> seriesFromJson(const json &state)
{
    auto found = state.find("received_series");
    if (found == state.end())
        return std::nullopt;
    return ReceivedInvoices::Series{found->at("cif").get<std::string>(),
                                    found->at("count").get<int>(),
                                    found->at("anchor").get<std::int64_t>(),
                                    found->at("first_sequence").get<std::uint64_t>()};
}

} // namespace

RealisticState::RealisticState(const Options &options)
    : journal_(options.stateFolder), limits_(options.efactura), companyCif_(options.companyCif),
      processingDelay_(options.processingDelay)
{
    seed();
    std::optional<ReceivedInvoices::Series> series;
    journal_.load([&](const json &state) {
        restore(state);
        series = seriesFromJson(state);
    });
    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    received_ = ReceivedInvoices(
        ReceivedInvoices::continuing(series, companyCif_, options.receivedInvoices, now), now);
    compact();
}

RealisticState::~RealisticState()
{
    try {
        std::lock_guard lock(mutex_);
        compact();
    } catch (const std::exception &) {
        // The journal still holds every change; the next start replays it.
    }
}

void RealisticState::restore(const json &state)
{
    const json none = json::object();
    auto section = [&](const char *name) -> const json & {
        auto found = state.find(name);
        return found != state.end() && found->is_object() ? *found : none;
    };
    for (auto entry = section("clients").begin(); entry != section("clients").end(); ++entry)
        clients_[entry.key()] = entry.value().get<std::string>();
    for (auto entry = section("access_tokens").begin(); entry != section("access_tokens").end();
         ++entry)
        accessTokens_[entry.key()] = AccessToken{entry.value().at("client").get<std::string>(),
                                                 entry.value().at("expires").get<std::int64_t>()};
    for (auto entry = section("refresh_tokens").begin();
         entry != section("refresh_tokens").end(); ++entry)
        refreshTokens_[entry.key()] = entry.value().get<std::string>();
    for (auto entry = section("codes").begin(); entry != section("codes").end(); ++entry)
        codes_[entry.key()] = Code{entry.value().at("client").get<std::string>(),
                                   entry.value().at("redirect_uri").get<std::string>()};
    nextUploadIndex_ = state.value("next_upload_index", nextUploadIndex_);
    nextMessageId_ = state.value("next_message_id", nextMessageId_);
    nextTransportIndex_ = state.value("next_transport_index", nextTransportIndex_);
    nextUit_ = state.value("next_uit", nextUit_);
    for (const auto &upload : state.value("uploads", json::array()))
        uploads_.push_back(uploadFromJson(upload));
    for (const auto &upload : state.value("transports", json::array()))
        transports_.push_back(transportFromJson(upload));
    // The demo tokens win over whatever the file says, so the demo database always matches.
    seed();
}

void RealisticState::compact()
{
    json state;
    state["clients"] = clients_;
    json access = json::object();
    for (const auto &[token, entry] : accessTokens_)
        access[token] = {{"client", entry.clientId}, {"expires", entry.expiresMillis}};
    state["access_tokens"] = access;
    state["refresh_tokens"] = refreshTokens_;
    json codes = json::object();
    for (const auto &[code, entry] : codes_)
        codes[code] = {{"client", entry.clientId}, {"redirect_uri", entry.redirectUri}};
    state["codes"] = codes;
    state["next_upload_index"] = nextUploadIndex_;
    state["next_message_id"] = nextMessageId_;
    state["next_transport_index"] = nextTransportIndex_;
    state["next_uit"] = nextUit_;
    json uploads = json::array();
    for (const auto &upload : uploads_)
        uploads.push_back(toJson(upload));
    state["uploads"] = uploads;
    json transports = json::array();
    for (const auto &upload : transports_)
        transports.push_back(toJson(upload));
    state["transports"] = transports;
    state["received_series"] = toJson(received_.series());

    journal_.writeSnapshot(state);
}

void RealisticState::compactIfDue()
{
    if (journal_.pending() < compactEvery)
        return;
    try {
        compact();
    } catch (const std::exception &) {
        // The changes are in the journal; the snapshot is tried again after the next change.
    }
}

} // namespace tarvokin::sandbox
