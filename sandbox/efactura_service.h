#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sandbox/answer.h"
#include "sandbox/identity.h"
#include "sandbox/options.h"
#include "sandbox/realistic_state.h"
#include "sandbox/request_record.h"

namespace tarvokin::sandbox {

// The simulated e-Factura services under "/prod" and "/test" + "/FCTEL/rest/": upload, state,
// message list, download, validation and PDF conversion. Callers check tokens and the per-minute
// limit first; the per-day limits (EfacturaLimits) are counted here, by the state.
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
    // The messages of `cif` made in [fromMillis, toMillis] that the lists show at `nowMillis`.
    std::vector<SpvMessage> listed(const std::string &environment, const std::string &cif,
                                   const std::optional<std::string> &filter,
                                   std::int64_t fromMillis, std::int64_t toMillis,
                                   std::int64_t nowMillis) const;
    Answer validate(const RequestRecord &request, const std::string &standard);
    Answer transform(const RequestRecord &request, const std::string &standard, bool noValidation);

    RealisticState &state_;
    const Options &options_;
    // The signer's certificate in the download archives: the sandbox's authority.
    std::string signingCertificate_;
};

} // namespace tarvokin::sandbox
