#include "sandbox/script.h"

namespace tarvokin::sandbox {

void Script::enqueue(Role role, const std::string &method, const std::string &path, Answer answer)
{
    std::lock_guard lock(mutex_);
    queued_[Key{role, method, path}].push_back(std::move(answer));
}

void Script::always(Role role, const std::string &method, const std::string &path, Answer answer)
{
    std::lock_guard lock(mutex_);
    standing_[Key{role, method, path}] = std::move(answer);
}

std::optional<Answer> Script::take(Role role, const std::string &method, const std::string &path)
{
    std::lock_guard lock(mutex_);
    Key key{role, method, path};
    if (auto queue = queued_.find(key); queue != queued_.end() && !queue->second.empty()) {
        Answer answer = std::move(queue->second.front());
        queue->second.pop_front();
        return answer;
    }
    if (auto standing = standing_.find(key); standing != standing_.end())
        return standing->second;
    return std::nullopt;
}

std::size_t Script::pendingAnswers() const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto &[key, queue] : queued_)
        count += queue.size();
    return count;
}

void Script::setStandingFault(std::optional<Fault> fault)
{
    std::lock_guard lock(mutex_);
    standingFault_ = fault;
}

std::optional<Fault> Script::standingFault(Role role) const
{
    if (role == Role::Callback || role == Role::Time || role == Role::WorldTime)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    return standingFault_;
}

void Script::record(RequestRecord request)
{
    std::lock_guard lock(mutex_);
    ++countByPath_[request.path];
    loggedBodyBytes_ += request.body.size();
    log_.push_back(std::move(request));
    while (log_.size() > 1 && (log_.size() > logLimit || loggedBodyBytes_ > logBodyBytes)) {
        loggedBodyBytes_ -= log_.front().body.size();
        log_.pop_front();
    }
}

std::vector<RequestRecord> Script::requests() const
{
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

std::size_t Script::countRequests(std::string_view pathEnd) const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto &[path, times] : countByPath_)
        if (std::string_view(path).ends_with(pathEnd))
            count += times;
    return count;
}

std::vector<RequestRecord> Script::requests(Role role) const
{
    std::lock_guard lock(mutex_);
    std::vector<RequestRecord> selected;
    for (const auto &request : log_)
        if (request.role == role)
            selected.push_back(request);
    return selected;
}

void Script::clear()
{
    std::lock_guard lock(mutex_);
    queued_.clear();
    standing_.clear();
    log_.clear();
    loggedBodyBytes_ = 0;
    countByPath_.clear();
    standingFault_.reset();
}

} // namespace tarvokin::sandbox
