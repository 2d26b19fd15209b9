#pragma once

#include <cstdint>
#include <string>

namespace tarvokin::sandbox {

// One message of a company's SPV as the list and the download show it.
struct SpvMessage {
    std::uint64_t id = 0;         // "id", the download key
    std::string requestIndex;     // "id_solicitare": the upload index, name of the ZIP entries
    std::string cif;              // "cif"
    std::string details;          // "detalii"
    std::string type;             // "tip": FACTURA PRIMITA, FACTURA TRIMISA, ERORI FACTURA
    std::int64_t createdMillis = 0; // Unix milliseconds; "data_creare" is its Bucharest minute
    std::string xml;              // the message entry of the archive
};

} // namespace tarvokin::sandbox
