#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "sandbox/identity.h"
#include "sandbox/options.h"
#include "sandbox/pki.h"
#include "sandbox/rate_limiter.h"
#include "sandbox/role.h"
#include "sandbox/script.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

class QGuiApplication;

namespace tarvokin::sandbox {

class EfacturaService;
class EtransportService;
class Listener;
class OauthService;
class RealisticState;
class TaxpayerService;

// The stand-in for ANAF and the other outside services: one listener per role on loopback, the
// scripted answers and request log, and the realistic services with their state.
//
//   Options options;
//   options.stateFolder = folder;            // certificates and state.json; created if missing
//   Sandbox sandbox(options);
//   sandbox.start();
//   sandbox.baseUrl(Role::Api);              // "https://127.0.0.1:PORT"
//   sandbox.caFile();                        // trust this for every https listener
//   sandbox.script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", answer);
//   sandbox.script().requests();             // what arrived (the latest 10,000)
//   sandbox.script().countRequests("/descarcare"); // how many downloads were asked for
//
// Every request is logged. A scripted answer for its role, method and path is given first; in
// scripted mode nothing else answers (404), in realistic mode the simulated service does. The api
// listener wants a live Bearer token (401 otherwise), the api-cert listener a certificate of a
// known operator (403 otherwise), the etransport listener either; the call then acts as that
// operator (Identities). They count calls against the per-minute limit (429 beyond it, with
// Retry-After); an e-Factura download waits `Options::downloadLatency` before it is sent.
//
// PDF conversion needs a QGuiApplication: start() makes one (offscreen unless QT_QPA_PLATFORM
// says otherwise) when the process has no Qt application yet.
class Sandbox {
public:
    explicit Sandbox(Options options);
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    void start();
    void stop();
    bool running() const { return !listeners_.empty(); }

    std::string baseUrl(Role role) const;
    int port(Role role) const;
    std::filesystem::path caFile() const;
    const Pki &pki() const { return *pki_; }
    Script &script() { return script_; }
    RealisticState &state() { return *state_; }
    const Identities &identities() const { return identities_; }
    const Options &options() const { return options_; }
    void setMode(Mode mode);
    void setCallsPerMinute(int calls);
    // How long an answer with the "slow" fault waits.
    void setSlowAnswerDelay(std::chrono::milliseconds delay);

private:
    void serve(Role role, const httplib::Request &request, httplib::Response &response);
    Answer answer(Role role, const RequestRecord &record);
    // The operator behind an api or api-cert call, or the refusal to give instead.
    std::variant<Caller, Answer> caller(Role role, const RequestRecord &record,
                                        std::int64_t nowMillis) const;

    Options options_;
    Identities identities_;
    std::unique_ptr<Pki> pki_;
    std::unique_ptr<RealisticState> state_;
    std::unique_ptr<EfacturaService> efactura_;
    std::unique_ptr<EtransportService> etransport_;
    std::unique_ptr<OauthService> oauth_;
    std::unique_ptr<TaxpayerService> taxpayer_;
    std::unique_ptr<QGuiApplication> application_;
    Script script_;
    RateLimiter limiter_;
    std::atomic<Mode> mode_;
    std::atomic<std::chrono::milliseconds> slowAnswerDelay_;
    std::map<Role, std::unique_ptr<Listener>> listeners_;
};

} // namespace tarvokin::sandbox
