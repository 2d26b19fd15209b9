#pragma once

#include <functional>
#include <optional>

#include "sandbox/answer.h"
#include "sandbox/realistic_state.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The simulated e-Transport services under "/prod" and "/test" + "/ETRANSPORT/ws/v1/": upload of
// a declaration (notification, correction, deletion, confirmation, vehicle change), its state and
// the list of the last days. Callers check tokens and limits first, and say which CIFs the caller
// may act for.
class EtransportService {
public:
    // True when the caller may act for the CIF.
    using Rights = std::function<bool(const std::string &cif)>;

    // The warning every accepted upload carries.
    static constexpr const char *uitWarning =
        "Verificati starea XML-ului transmis. Codul UIT este valabil din momentul in care apare "
        "ca valid dupa apelul de stare";

    explicit EtransportService(RealisticState &state);

    std::optional<Answer> handle(const RequestRecord &request, const Rights &rights);

private:
    Answer upload(const RequestRecord &request, const std::string &environment,
                  const std::string &cif, const Rights &rights);
    Answer state(const std::string &environment, const std::string &index, const Rights &rights);
    Answer list(const std::string &environment, const std::string &days, const std::string &cif,
                const Rights &rights);

    RealisticState &state_;
};

} // namespace tarvokin::sandbox
