#include "sandbox/realistic_state.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/received_invoices.h"
#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

using nlohmann::json;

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

json toJson(const EfacturaUpload &upload)
{
    return {{"index", upload.index},         {"environment", upload.environment},
            {"cif", upload.cif},             {"standard", upload.standard},
            {"b2c", upload.businessToConsumer}, {"extern", upload.external},
            {"autofactura", upload.selfBilled}, {"uploaded", upload.uploadedMillis},
            {"verdict", upload.verdict},     {"errors", upload.errors},
            {"xml", upload.xml},             {"buyer_cif", upload.buyerCif},
            {"seller_cif", upload.sellerCif}, {"number", upload.invoiceNumber},
            {"issue_date", upload.issueDate}, {"answered_index", upload.answeredIndex},
            {"message_id", upload.messageId}, {"partner_cif", upload.partnerCif},
            {"partner_message_id", upload.partnerMessageId}};
}

EfacturaUpload uploadFromJson(const json &value)
{
    EfacturaUpload upload;
    upload.index = value.at("index").get<std::uint64_t>();
    upload.environment = value.at("environment").get<std::string>();
    upload.cif = value.at("cif").get<std::string>();
    upload.standard = value.value("standard", "UBL");
    upload.businessToConsumer = value.value("b2c", false);
    upload.external = value.value("extern", false);
    upload.selfBilled = value.value("autofactura", false);
    upload.uploadedMillis = value.at("uploaded").get<std::int64_t>();
    upload.verdict = value.at("verdict").get<std::string>();
    upload.errors = value.value("errors", std::vector<std::string>{});
    upload.xml = value.value("xml", "");
    upload.buyerCif = value.value("buyer_cif", "");
    upload.sellerCif = value.value("seller_cif", "");
    upload.invoiceNumber = value.value("number", "");
    upload.issueDate = value.value("issue_date", "");
    upload.answeredIndex = value.value("answered_index", "");
    upload.messageId = value.value("message_id", std::uint64_t{0});
    upload.partnerCif = value.value("partner_cif", "");
    upload.partnerMessageId = value.value("partner_message_id", std::uint64_t{0});
    return upload;
}

json toJson(const TransportUpload &upload)
{
    return {{"index", upload.index},   {"environment", upload.environment},
            {"cif", upload.cif},       {"action", upload.action},
            {"uit", upload.uit},       {"ref", upload.declarantReference},
            {"uploaded", upload.uploadedMillis}, {"verdict", upload.verdict},
            {"errors", upload.errors}, {"declaration", upload.declaration}};
}

TransportUpload transportFromJson(const json &value)
{
    TransportUpload upload;
    upload.index = value.at("index").get<std::uint64_t>();
    upload.environment = value.at("environment").get<std::string>();
    upload.cif = value.at("cif").get<std::string>();
    upload.action = value.value("action", "");
    upload.uit = value.value("uit", "");
    upload.declarantReference = value.value("ref", "");
    upload.uploadedMillis = value.at("uploaded").get<std::int64_t>();
    upload.verdict = value.value("verdict", "ok");
    upload.errors = value.value("errors", std::vector<std::string>{});
    upload.declaration = value.value("declaration", "");
    return upload;
}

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

std::string issuedOn(std::int64_t millis)
{
    const std::string compact = BucharestClock::compact(BucharestClock::fromUnixMillis(millis));
    return compact.substr(0, 4) + "-" + compact.substr(4, 2) + "-" + compact.substr(6, 2);
}

} // namespace

RealisticState::RealisticState(const Options &options)
    : journal_(options.stateFolder), limits_(options.efactura), companyCif_(options.companyCif),
      processingDelay_(options.processingDelay)
{
    seed();
    std::optional<ReceivedInvoices::Series> series;
    if (journal_.exists())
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

void RealisticState::seed()
{
    for (const auto &demo : demoClients) {
        clients_[demo.id] = demo.secret;
        accessTokens_[demo.accessToken] = AccessToken{demo.id, 0};
        refreshTokens_[demo.refreshToken] = demo.id;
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

EfacturaLimits RealisticState::limits() const
{
    std::lock_guard lock(mutex_);
    return limits_;
}

void RealisticState::setLimits(const EfacturaLimits &limits)
{
    std::lock_guard lock(mutex_);
    limits_ = limits;
    today_.clear();
}

bool RealisticState::admitToday(const std::string &key, int limit, std::int64_t nowMillis)
{
    return today_.admit(key, limit, nowMillis);
}

void RealisticState::setProcessingDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    processingDelay_ = delay;
}

std::chrono::milliseconds RealisticState::processingDelay() const
{
    std::lock_guard lock(mutex_);
    return processingDelay_;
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

EfacturaUpload RealisticState::recordUpload(EfacturaUpload upload)
{
    std::lock_guard lock(mutex_);
    upload.index = nextUploadIndex_++;
    if (upload.verdict == "ok" && upload.standard != "RASP")
        for (const auto &earlier : uploads_)
            if (earlier.verdict == "ok" && earlier.environment == upload.environment &&
                earlier.standard != "RASP" && earlier.sellerCif == upload.sellerCif &&
                earlier.invoiceNumber == upload.invoiceNumber &&
                earlier.issueDate == upload.issueDate) {
                upload.verdict = "nok";
                upload.errors = {"Factura a mai fost transmisa anterior cu index=" +
                                 std::to_string(earlier.index) +
                                 " si data incarcare=" + issuedOn(earlier.uploadedMillis)};
                break;
            }
    if (upload.verdict == "ok" || upload.verdict == "nok")
        upload.messageId = nextMessageId_++;
    if (upload.verdict != "ok" || upload.partnerCif == upload.cif)
        upload.partnerCif.clear();
    if (!upload.partnerCif.empty())
        upload.partnerMessageId = nextMessageId_++;
    // Journalled first: a change that cannot be kept is not made.
    journal_.append(StateJournal::addChange("uploads", toJson(upload)));
    journal_.append(StateJournal::nextChange("next_upload_index", nextUploadIndex_));
    journal_.append(StateJournal::nextChange("next_message_id", nextMessageId_));
    uploads_.push_back(upload);
    compactIfDue();
    return upload;
}

std::optional<EfacturaUpload> RealisticState::upload(const std::string &environment,
                                                     std::uint64_t index) const
{
    std::lock_guard lock(mutex_);
    for (const auto &upload : uploads_)
        if (upload.index == index && upload.environment == environment)
            return upload;
    return std::nullopt;
}

bool RealisticState::processed(std::int64_t uploadedMillis, std::int64_t nowMillis) const
{
    return nowMillis >= uploadedMillis + processingDelay().count();
}

std::string RealisticState::stateOf(const EfacturaUpload &upload, std::int64_t nowMillis) const
{
    return processed(upload.uploadedMillis, nowMillis) ? upload.verdict : "in prelucrare";
}

std::vector<SpvMessage> RealisticState::messagesOf(const EfacturaUpload &upload) const
{
    std::vector<SpvMessage> made;
    if (upload.messageId == 0)
        return made;
    SpvMessage own;
    own.id = upload.messageId;
    own.requestIndex = std::to_string(upload.index);
    own.cif = upload.cif;
    own.createdMillis = upload.uploadedMillis + processingDelay_.count();
    const std::string &index = own.requestIndex;
    const std::string seller = upload.sellerCif.empty() ? upload.cif : upload.sellerCif;

    if (upload.verdict == "nok") {
        own.type = "ERORI FACTURA";
        own.details = upload.selfBilled
                          ? "Erori de validare identificate la factura de tip declarat=AUTOFACTURA, "
                            "transmisa cu id_incarcare=" + index
                          : "Erori de validare identificate la factura primita cu id_incarcare=" +
                                index;
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<header xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\" "
                          "Index_incarcare=\"" +
                          index + "\" Cif_emitent=\"" + AnafAnswers::xmlEscape(upload.cif) + "\">";
        for (const auto &error : upload.errors)
            xml += "<Error errorMessage=\"" + AnafAnswers::xmlEscape(error) + "\"/>";
        xml += "</header>\n";
        own.xml = xml;
        made.push_back(std::move(own));
        return made;
    }

    own.xml = upload.xml;
    SpvMessage partner = own;
    partner.id = upload.partnerMessageId;
    partner.cif = upload.partnerCif;
    if (upload.standard == "RASP") {
        own.type = "MESAJ CUMPARATOR TRANSMIS";
        own.details = "Mesajul cu id_incarcare=" + index + " transmis de cif=" + upload.cif +
                      " pentru factura cu id_incarcare=" + upload.answeredIndex;
        partner.type = "MESAJ CUMPARATOR PRIMIT";
        partner.details = "Mesajul cu id_incarcare=" + index + " primit de la cif=" + upload.cif +
                          " pentru factura cu id_incarcare=" + upload.answeredIndex;
    } else {
        own.type = "FACTURA TRIMISA";
        partner.type = "FACTURA PRIMITA";
        // Self-billing: the buyer uploads the invoice in the seller's name.
        own.details = upload.selfBilled
                          ? "Factura cu id_incarcare=" + index + " transmisa de cif=" + upload.cif +
                                "  ca autofactura in numele cif=" + seller
                          : "Factura cu id_incarcare=" + index + " emisa de cif_emitent=" + seller +
                                " pentru cif_beneficiar=" + upload.buyerCif;
        partner.details = own.details;
    }
    made.push_back(std::move(own));
    if (partner.id != 0)
        made.push_back(std::move(partner));
    return made;
}

std::vector<SpvMessage> RealisticState::messages(const std::string &environment,
                                                 std::int64_t nowMillis) const
{
    std::lock_guard lock(mutex_);
    std::vector<SpvMessage> visible;
    for (const auto &upload : uploads_) {
        if (upload.environment != environment)
            continue;
        if (nowMillis < upload.uploadedMillis + processingDelay_.count())
            continue;
        for (auto &message : messagesOf(upload))
            visible.push_back(std::move(message));
    }
    received_.advance(nowMillis);
    for (const auto &message : received_.messages())
        if (message.createdMillis <= nowMillis)
            visible.push_back(message);
    std::stable_sort(visible.begin(), visible.end(), [](const SpvMessage &a, const SpvMessage &b) {
        return a.createdMillis != b.createdMillis ? a.createdMillis > b.createdMillis : a.id > b.id;
    });
    return visible;
}

std::optional<SpvMessage> RealisticState::message(const std::string &environment, std::uint64_t id,
                                                  std::int64_t nowMillis) const
{
    // Looked up without making every message: downloads come one per message.
    std::lock_guard lock(mutex_);
    for (const auto &upload : uploads_) {
        if (upload.environment != environment ||
            (upload.messageId != id && upload.partnerMessageId != id))
            continue;
        if (nowMillis < upload.uploadedMillis + processingDelay_.count())
            return std::nullopt;
        for (auto &message : messagesOf(upload))
            if (message.id == id)
                return message;
    }
    received_.advance(nowMillis);
    const SpvMessage *received = received_.find(id);
    if (received && received->createdMillis <= nowMillis)
        return *received;
    return std::nullopt;
}

TransportUpload RealisticState::recordTransport(TransportUpload upload)
{
    std::lock_guard lock(mutex_);
    upload.index = nextTransportIndex_++;
    journal_.append(StateJournal::addChange("transports", toJson(upload)));
    journal_.append(StateJournal::nextChange("next_transport_index", nextTransportIndex_));
    transports_.push_back(upload);
    compactIfDue();
    return upload;
}

std::optional<TransportUpload> RealisticState::transport(const std::string &environment,
                                                         std::uint64_t index) const
{
    std::lock_guard lock(mutex_);
    for (const auto &upload : transports_)
        if (upload.index == index && upload.environment == environment)
            return upload;
    return std::nullopt;
}

std::vector<TransportUpload> RealisticState::transports(const std::string &environment,
                                                        const std::string &cif) const
{
    std::lock_guard lock(mutex_);
    std::vector<TransportUpload> selected;
    for (const auto &upload : transports_)
        if (upload.environment == environment && upload.cif == cif)
            selected.push_back(upload);
    return selected;
}

std::string RealisticState::nextUit()
{
    std::lock_guard lock(mutex_);
    // UITs are 16 characters; the sandbox's start with "TVK".
    char text[32];
    std::snprintf(text, sizeof text, "TVK%013llu", static_cast<unsigned long long>(nextUit_++));
    journal_.append(StateJournal::nextChange("next_uit", nextUit_));
    compactIfDue();
    return text;
}

} // namespace tarvokin::sandbox
