#pragma once

#include "platform/db/bound_values.h"
#include "platform/db/connection_settings.h"
#include "platform/db/result.h"

#include <libpq-fe.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace tarvokin::db {

// One server session: an owned PGconn, speaking UTF-8 with ISO dates and hex bytea so that
// results read back exactly.
//
// A SELECT, INSERT, UPDATE, DELETE or WITH statement is parsed once per session and kept prepared
// under a name of its own (by its text and parameter types), so that running it again costs the
// server neither parsing nor planning. The server re-plans a kept statement whenever a table it
// reads changes; a kept statement that the server dropped or can no longer serve with its former
// columns is prepared afresh and run again, outside a transaction block (within one the failure
// goes to the caller, as the transaction is lost anyway).
class Session {
public:
    // Connects at once; throws DatabaseError with libpq's message (no SQLSTATE) when it cannot.
    explicit Session(const ConnectionSettings& settings);

    // Runs one statement with its values bound as parameters; results come in text form.
    // Throws DatabaseError with the server's message and SQLSTATE.
    Result execute(const std::string& sql, const BoundValues& values = {});

    // Runs one statement as execute() does, handing its rows to `take` as they arrive rather than
    // all at once: one result per row, then a last one without rows that still names the columns
    // (a statement that returns no rows sends only that one). When `take` throws, the rows still
    // coming are read and dropped, so that the session is fit for the next statement, and the
    // exception goes on; a failure of the statement throws DatabaseError after the rows before it
    // were taken.
    void executeRows(const std::string& sql, const BoundValues& values, const std::function<void(const Result&)>& take);

    // Connected, and not inside a transaction block: fit to serve another statement.
    bool isIdle() const;
    bool isBroken() const;
    bool inTransaction() const;
    // Ends a transaction left open by a failure; never throws.
    void rollbackQuietly() noexcept;

    int backendPid() const { return PQbackendPID(conn_.get()); }
    bool sslInUse() const { return PQsslInUse(conn_.get()) != 0; }
    PGconn* handle() const { return conn_.get(); }
    // Statements kept prepared at most; the oldest is dropped to keep another.
    static constexpr size_t maxPrepared = 64;
    size_t preparedCount() const { return prepared_.size(); }

private:
    // The name under which `sql` with these parameter types is kept prepared, preparing it now when
    // it is not; empty for a statement that is not kept (or cannot be now: inside a transaction
    // block with no room left). Throws DatabaseError when the server refuses the statement.
    std::string preparedName(const std::string& sql, const BoundValues& values);
    // Drops what the session keeps under `key`, after a failure that may have come from a stale plan.
    // True when the statement may be run again.
    bool forgetStale(const PGresult* failed, const std::string& key);
    static std::string preparedKey(const std::string& sql, const BoundValues& values);

    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_{nullptr, &PQfinish};
    std::unordered_map<std::string, std::string> prepared_; // key -> statement name
    std::deque<std::string> preparedOrder_;                  // keys, oldest first
    unsigned long long preparedSerial_ = 0;
};

} // namespace tarvokin::db
