#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sandbox/answer.h"
#include "sandbox/fault.h"
#include "sandbox/request_record.h"
#include "sandbox/role.h"

namespace tarvokin::sandbox {

// Answers a test has scripted and the log of what arrived. The listeners serve on their own
// threads, so every member locks.
//
// The log keeps the latest `logLimit` requests, and drops the oldest sooner when their bodies
// pass `logBodyBytes` together; the counts by path cover every request since the last clear().
//
// Answers are keyed by role, method and path (no query). A queued answer is given once, in the
// order queued; a standing answer is given whenever no queued one is left. Scripted answers win
// over the simulated services in either mode.
class Script {
public:
    static constexpr std::size_t logLimit = 10000;
    static constexpr std::size_t logBodyBytes = 64 * 1024 * 1024;

    void enqueue(Role role, const std::string &method, const std::string &path, Answer answer);
    void always(Role role, const std::string &method, const std::string &path, Answer answer);
    std::optional<Answer> take(Role role, const std::string &method, const std::string &path);
    std::size_t pendingAnswers() const;

    // A fault for every request to ANAF's roles (api, api-cert, public, etransport, oauth,
    // taxpayer) that no scripted answer meets; nothing: none.
    void setStandingFault(std::optional<Fault> fault);
    std::optional<Fault> standingFault(Role role) const;

    void record(RequestRecord request);
    std::vector<RequestRecord> requests() const;
    std::vector<RequestRecord> requests(Role role) const;
    // Requests, on any role, whose path ends with `pathEnd` ("/descarcare"); "" counts all.
    std::size_t countRequests(std::string_view pathEnd) const;

    // Forgets answers, the standing fault and the log.
    void clear();

private:
    using Key = std::tuple<Role, std::string, std::string>;

    mutable std::mutex mutex_;
    std::map<Key, std::deque<Answer>> queued_;
    std::map<Key, Answer> standing_;
    std::deque<RequestRecord> log_;
    std::size_t loggedBodyBytes_ = 0;
    std::map<std::string, std::size_t> countByPath_;
    std::optional<Fault> standingFault_;
};

} // namespace tarvokin::sandbox
