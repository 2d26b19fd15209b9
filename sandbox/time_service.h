#pragma once

#include <optional>

#include "sandbox/answer.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The two public time services, for the zone Europe/Bucharest only: the primary one
// ("/api/Time/current/zone?timeZone=Europe/Bucharest", member "dateTime") and the secondary one
// ("/api/timezone/Europe/Bucharest", member "datetime").
class TimeService {
public:
    static std::optional<Answer> primary(const RequestRecord &request);
    static std::optional<Answer> secondary(const RequestRecord &request);
};

} // namespace tarvokin::sandbox
