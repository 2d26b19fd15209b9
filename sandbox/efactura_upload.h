#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvokin::sandbox {

// An invoice (or a buyer's message) received by the upload service, with the verdict its
// processing will give.
struct EfacturaUpload {
    std::uint64_t index = 0; // index_incarcare
    std::string environment; // "prod" or "test"
    std::string cif;         // the uploader's fiscal code, from the query
    std::string standard;    // UBL, CN, CII or RASP
    bool businessToConsumer = false;
    bool external = false;
    bool selfBilled = false;
    std::int64_t uploadedMillis = 0;
    // "ok" or "nok"; shown once processing is over.
    std::string verdict;
    std::vector<std::string> errors;
    std::string xml;
    std::string buyerCif;  // digits of the buyer's identifier in the invoice
    std::string sellerCif; // digits of the seller's identifier in the invoice
    std::string invoiceNumber; // BT-1, with the issue date what makes an invoice a repeat
    std::string issueDate;
    std::string answeredIndex; // RASP: index_incarcare of the invoice the message answers
    std::uint64_t messageId = 0; // id_descarcare of the uploader's SPV message; 0 when none
    // The other side's SPV: the buyer of an invoice (the seller of a self-billed one), the seller
    // a buyer's message is meant for. Empty, or 0, when it gets no message.
    std::string partnerCif;
    std::uint64_t partnerMessageId = 0;
};

} // namespace tarvokin::sandbox
