#pragma once

#include <nlohmann/json.hpp>

#include "sandbox/efactura_upload.h"
#include "sandbox/transport_upload.h"

namespace tarvokin::sandbox {

// An upload as the journal and the snapshot keep it, and read back from them; RealisticState's
// sources share these.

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

inline EfacturaUpload uploadFromJson(const nlohmann::json &value)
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

inline nlohmann::json toJson(const TransportUpload &upload)
{
    return {{"index", upload.index},   {"environment", upload.environment},
            {"cif", upload.cif},       {"action", upload.action},
            {"uit", upload.uit},       {"ref", upload.declarantReference},
            {"uploaded", upload.uploadedMillis}, {"verdict", upload.verdict},
            {"errors", upload.errors}, {"declaration", upload.declaration}};
}

inline TransportUpload transportFromJson(const nlohmann::json &value)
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

} // namespace tarvokin::sandbox
