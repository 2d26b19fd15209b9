#include "sandbox/realistic_state.h"

namespace tarvokin::sandbox {

EfacturaLimits RealisticState::limits() const
{
    std::lock_guard lock(mutex_);
    return limits_;
}

void RealisticState::setLimits(const EfacturaLimits &limits)
{
    std::lock_guard lock(mutex_);
    limits_ = limits;
    today_.clear();
}

bool RealisticState::admitToday(const std::string &key, int limit, std::int64_t nowMillis)
{
    return today_.admit(key, limit, nowMillis);
}

void RealisticState::setProcessingDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    processingDelay_ = delay;
}

std::chrono::milliseconds RealisticState::processingDelay() const
{
    std::lock_guard lock(mutex_);
    return processingDelay_;
}

} // namespace tarvokin::sandbox
