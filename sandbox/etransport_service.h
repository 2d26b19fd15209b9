#pragma once

#include <optional>

#include "sandbox/answer.h"
#include "sandbox/realistic_state.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The simulated e-Transport services under "/prod" and "/test" + "/ETRANSPORT/ws/v1/": upload of
// a declaration (notification, correction, deletion, confirmation, vehicle change), its state and
// the list of the last days. Callers check tokens and limits first.
class EtransportService {
public:
    explicit EtransportService(RealisticState &state);

    std::optional<Answer> handle(const RequestRecord &request);

private:
    Answer upload(const RequestRecord &request, const std::string &environment,
                  const std::string &cif);
    Answer state(const std::string &environment, const std::string &index);
    Answer list(const std::string &environment, const std::string &days, const std::string &cif);

    RealisticState &state_;
};

} // namespace tarvokin::sandbox
