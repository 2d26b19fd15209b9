#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "sandbox/role.h"

namespace tarvokin::sandbox {

enum class Mode {
    Scripted,  // only scripted answers; anything else gets 404
    Realistic, // the simulated services answer what is not scripted
};

// ANAF's per-day limits of the e-Factura API and the times of its SPV, with ANAF's values. A day is
// a calendar day of Bucharest. Tests lower them (RealisticState::setLimits) to reach them quickly.
struct EfacturaLimits {
    int stateQueriesPerUpload = 100;    // stareMesaj, per id_incarcare
    int downloadsPerMessage = 10;       // descarcare, per id
    int listQueriesPerCif = 1500;       // listaMesajeFactura, per cif
    int pagedListQueriesPerCif = 100000; // listaMesajePaginatieFactura, per cif
    int buyerMessagesPerCif = 1000;     // uploads with standard=RASP, per cif
    int listMessagesCap = 500;          // listaMesajeFactura answers at most this many
    // How long a message can be downloaded after it was made.
    std::chrono::milliseconds downloadAvailability{std::chrono::hours(24 * 60)};
    // How long after a state turns final its message shows in the lists (ANAF indexes them
    // seconds to minutes later); the download works as soon as the state names it.
    std::chrono::milliseconds listingDelay{0};
};

struct Options {
    // Certificates and the realistic state live here; created when missing.
    std::filesystem::path stateFolder;
    Mode mode = Mode::Realistic;
    std::string host = "127.0.0.1";
    // Port per role; a role not named here gets a free port.
    std::map<Role, int> ports;

    // How long an upload stays "in prelucrare" before it turns "ok" or "nok".
    std::chrono::milliseconds processingDelay{std::chrono::seconds(5)};
    // Messages per page of the SPV list (ANAF's is 500).
    int pageSize = 500;
    // Calls per rolling minute on the api and api-cert listeners before 429; 0 disables the limit.
    int callsPerMinute = 1000;
    // How long that rolling minute lasts: shorter in tests that wait for the limit to let go.
    std::chrono::milliseconds minute{std::chrono::minutes(1)};
    // How long each e-Factura download waits before its answer is sent, as ANAF's does; other
    // requests are served meanwhile.
    std::chrono::milliseconds downloadLatency{0};
    // The demo company: buyer of the received invoices, and the CIF the listed tokens may read.
    std::string companyCif = "12345674";
    // How many "FACTURA PRIMITA" messages the SPV holds over the 58 days before the first start;
    // a later start adds more at the same pace for the time since.
    int receivedInvoices = 24;
    EfacturaLimits efactura;
    // How long an answer with the "slow" fault waits: past the client's 30-second time-out.
    std::chrono::milliseconds slowAnswerDelay{std::chrono::seconds(40)};
    // Listeners send each write at once instead of waiting for the client's delayed ACK (about
    // 40 ms on loopback); off only to measure what that costs.
    bool tcpNoDelay = true;
    std::size_t uploadLimitBytes = 10 * 1024 * 1024;
    std::size_t validationLimitBytes = 5 * 1024 * 1024;
};

} // namespace tarvokin::sandbox
