#include "sandbox/realistic_state.h"

#include <cstdio>

#include "sandbox/realistic_state_internal.h"

namespace tarvokin::sandbox {

TransportUpload RealisticState::recordTransport(TransportUpload upload)
{
    std::lock_guard lock(mutex_);
    upload.index = nextTransportIndex_++;
    journal_.append(StateJournal::addChange("transports", toJson(upload)));
    journal_.append(StateJournal::nextChange("next_transport_index", nextTransportIndex_));
    transports_.push_back(upload);
    compactIfDue();
    return upload;
}

std::optional<TransportUpload> RealisticState::transport(const std::string &environment,
                                                         std::uint64_t index) const
{
    std::lock_guard lock(mutex_);
    for (const auto &upload : transports_)
        if (upload.index == index && upload.environment == environment)
            return upload;
    return std::nullopt;
}

std::vector<TransportUpload> RealisticState::transports(const std::string &environment,
                                                        const std::string &cif) const
{
    std::lock_guard lock(mutex_);
    std::vector<TransportUpload> selected;
    for (const auto &upload : transports_)
        if (upload.environment == environment && upload.cif == cif)
            selected.push_back(upload);
    return selected;
}

std::string RealisticState::nextUit()
{
    std::lock_guard lock(mutex_);
    // UITs are 16 characters; the sandbox's start with "TVK".
    char text[32];
    std::snprintf(text, sizeof text, "TVK%013llu", static_cast<unsigned long long>(nextUit_++));
    journal_.append(StateJournal::nextChange("next_uit", nextUit_));
    compactIfDue();
    return text;
}

} // namespace tarvokin::sandbox
