#pragma once

#include <optional>
#include <string>

#include "sandbox/answer.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The taxpayer-information service, version 9 only: a POST to "/api/PlatitorTvaRest/v9/tva" of a
// JSON array of {"cui", "data"}, answered {"cod":200,"message":"SUCCESS","found":[...],
// "notFound":[...]} with the members in the order of ANAF's v9 documentation. A fiscal code whose
// check digit holds is found (the demo company by its own name, others by a made-up one); any
// other is not found.
class TaxpayerService {
public:
    explicit TaxpayerService(std::string companyCif) : companyCif_(std::move(companyCif)) {}

    std::optional<Answer> handle(const RequestRecord &request) const;

private:
    std::string companyCif_;
};

} // namespace tarvokin::sandbox
