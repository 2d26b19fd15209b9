#pragma once

#include <optional>

#include "sandbox/answer.h"
#include "sandbox/identity.h"
#include "sandbox/options.h"
#include "sandbox/realistic_state.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The simulated e-Factura services under "/prod" and "/test" + "/FCTEL/rest/": upload, state,
// message list, download, validation and PDF conversion. Callers check tokens and limits first.
class EfacturaService {
public:
    EfacturaService(RealisticState &state, const Options &options);

    // Nothing when the path is not one of these services. `caller` is the operator of an
    // authenticated call; nullptr on the public host, where only validation and conversion are
    // served. Validation and conversion exist under "/prod" only.
    std::optional<Answer> handle(const RequestRecord &request, const Caller *caller);

private:
    Answer upload(const RequestRecord &request, const Caller &caller,
                  const std::string &environment, bool b2c);
    Answer state(const RequestRecord &request, const Caller &caller,
                 const std::string &environment);
    Answer listPage(const RequestRecord &request, const Caller &caller,
                    const std::string &environment);
    Answer listDays(const RequestRecord &request, const Caller &caller,
                    const std::string &environment);
    Answer download(const RequestRecord &request, const Caller &caller,
                    const std::string &environment);
    Answer validate(const RequestRecord &request, const std::string &standard);
    Answer transform(const RequestRecord &request, const std::string &standard, bool noValidation);

    RealisticState &state_;
    const Options &options_;
};

} // namespace tarvokin::sandbox
