#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvokin::sandbox {

// A declaration received by the e-Transport upload.
struct TransportUpload {
    std::uint64_t index = 0;
    std::string environment;
    std::string cif;
    std::string action; // notificare, corectie, stergere, confirmare, modifVehicul
    std::string uit;
    std::string declarantReference;
    std::int64_t uploadedMillis = 0;
    std::string verdict; // "ok" or "nok" once processed
    std::vector<std::string> errors;
    // The declaration as sent; the list reads its partner and transport fields from it.
    std::string declaration;
};

} // namespace tarvokin::sandbox
