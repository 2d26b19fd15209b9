#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/spv_message.h"

namespace tarvokin::sandbox {

// A fixed set of "FACTURA PRIMITA" messages from a handful of suppliers, spread evenly over the
// 58 days before `anchorMillis`, newest first. Ids, numbers, amounts and XML depend only on the
// index, so the same message always has the same content; only the dates follow the anchor.
class ReceivedInvoices {
public:
    static constexpr std::uint64_t firstMessageId = 3000900001;
    static constexpr std::uint64_t firstUploadIndex = 5000900001;

    static std::vector<SpvMessage> make(const std::string &companyCif, int count,
                                        std::int64_t anchorMillis);
};

} // namespace tarvokin::sandbox
