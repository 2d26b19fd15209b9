#include "platform/db/connection_pool.h"

namespace tarvokin::db {

ConnectionPool& ConnectionPool::instance()
{
    static ConnectionPool pool;
    return pool;
}

std::unique_ptr<Session> ConnectionPool::take(const ConnectionSettings& settings)
{
    std::lock_guard lock(mutex_);
    for (auto& [key, sessions] : idle_) {
        if (!(key == settings))
            continue;
        while (!sessions.empty()) {
            std::unique_ptr<Session> session = std::move(sessions.back());
            sessions.pop_back();
            if (session->isIdle())
                return session;
        }
    }
    return nullptr;
}

void ConnectionPool::give(const ConnectionSettings& settings, std::unique_ptr<Session> session)
{
    if (!session || !session->isIdle())
        return;
    std::unique_ptr<Session> surplus;
    std::lock_guard lock(mutex_);
    for (auto& [key, sessions] : idle_) {
        if (key == settings) {
            if (sessions.size() < maxIdlePerSettings)
                sessions.push_back(std::move(session));
            else
                surplus = std::move(session);
            return;
        }
    }
    idle_.emplace_back(settings, std::vector<std::unique_ptr<Session>>{});
    idle_.back().second.push_back(std::move(session));
}

size_t ConnectionPool::idleCount(const ConnectionSettings& settings) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, sessions] : idle_)
        if (key == settings)
            return sessions.size();
    return 0;
}

void ConnectionPool::clear()
{
    decltype(idle_) closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(idle_);
    }
}

} // namespace tarvokin::db
