#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvokin::sandbox {

// An invoice received by the upload service, with the verdict its processing will give.
struct EfacturaUpload {
    std::uint64_t index = 0; // index_incarcare
    std::string environment; // "prod" or "test"
    std::string cif;         // the uploader's fiscal code, from the query
    std::string standard;
    bool businessToConsumer = false;
    bool external = false;
    bool selfBilled = false;
    std::int64_t uploadedMillis = 0;
    // "ok", "nok" or "XML cu erori nepreluat de sistem"; shown once processing is over.
    std::string verdict;
    std::vector<std::string> errors;
    std::string xml;
    std::string buyerCif;
    std::uint64_t messageId = 0; // id_descarcare of its SPV message; 0 when it gets none
};

} // namespace tarvokin::sandbox
