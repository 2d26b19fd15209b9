#pragma once

#include <nlohmann/json.hpp>

#include "sandbox/efactura_upload.h"
#include "sandbox/transport_upload.h"

namespace tarvokin::sandbox {

// An upload as the journal and the snapshot keep it; RealisticState's sources share these.

inline nlohmann::json toJson(const EfacturaUpload &upload)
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

inline nlohmann::json toJson(const TransportUpload &upload)
{
    return {{"index", upload.index},   {"environment", upload.environment},
            {"cif", upload.cif},       {"action", upload.action},
            {"uit", upload.uit},       {"ref", upload.declarantReference},
            {"uploaded", upload.uploadedMillis}, {"verdict", upload.verdict},
            {"errors", upload.errors}, {"declaration", upload.declaration}};
}

} // namespace tarvokin::sandbox
