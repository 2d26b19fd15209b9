#pragma once

#include "platform/db/connection_settings.h"
#include "platform/db/session.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvokin::db {

// The process-wide store of idle sessions, keyed by the whole of their settings.
class ConnectionPool {
public:
    // Idle sessions kept per settings; a session given back beyond this is closed.
    static constexpr size_t maxIdlePerSettings = 8;

    static ConnectionPool& instance();

    // An idle session opened with exactly these settings, or nullptr.
    std::unique_ptr<Session> take(const ConnectionSettings& settings);
    // Keeps the session for the next statement with the same settings; closes it instead when it
    // is broken, inside a transaction, or over the limit.
    void give(const ConnectionSettings& settings, std::unique_ptr<Session> session);
    size_t idleCount(const ConnectionSettings& settings) const;
    // Closes every idle session.
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<ConnectionSettings, std::vector<std::unique_ptr<Session>>>> idle_;
};

} // namespace tarvokin::db
