#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "sandbox/answer.h"

namespace tarvokin::sandbox {

// Failures clients meet on ANAF's hosts besides the services' own refusals. A test scripts one
// for a single request (Answer::of) or the command line sets one for every request
// (`--fault NAME`, Script::setStandingFault).
enum class Fault {
    FirewallBlock,  // 200 text/html "Request Rejected" page of the gateway firewall, with a support ID
    Maintenance,    // 200 text/html page titled "Mentenanta sistem"
    JsonAsText,     // a JSON error sent as text/plain where XML or a ZIP is expected
    TechnicalError, // "A aparut o eroare tehnica. Cod: N" in the endpoint's own answer shape
    Slow,           // the usual answer, but only after the slow-answer delay
    DroppedMidBody, // the usual answer's head and half its body, then the connection closes
};

inline constexpr std::array<Fault, 6> allFaults = {Fault::FirewallBlock, Fault::Maintenance,
                                                   Fault::JsonAsText,    Fault::TechnicalError,
                                                   Fault::Slow,          Fault::DroppedMidBody};

// "firewall", "maintenance", "json-as-text", "technical-error", "slow", "dropped-mid-body".
std::string faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);

// True for the faults that change how the usual answer is delivered rather than replace it.
bool altersDelivery(Fault fault);
// The answer that replaces the usual one for a request to `path`; only for faults that do not
// alter delivery.
Answer faultAnswer(Fault fault, const std::string &path);

} // namespace tarvokin::sandbox
