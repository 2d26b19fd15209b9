#pragma once

#include "platform/db/bound_values.h"
#include "platform/db/connection_settings.h"
#include "platform/db/result.h"

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <string>

namespace tarvokin::db {

// One server session: an owned PGconn, speaking UTF-8 with ISO dates and hex bytea so that
// results read back exactly.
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

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_{nullptr, &PQfinish};
};

} // namespace tarvokin::db
