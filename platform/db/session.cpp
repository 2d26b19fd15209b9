#include "platform/db/session.h"

#include "platform/db/database_error.h"

#include <exception>
#include <vector>

namespace tarvokin::db {
namespace {

std::string trimmed(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string field(const PGresult* result, int code)
{
    const char* value = PQresultErrorField(result, code);
    return value ? value : "";
}

// The server's primary message when it sent one (the text a routine raised, say), else libpq's
// own report, such as a lost connection.
[[noreturn]] void raise(const PGresult* result, PGconn* conn)
{
    if (result) {
        std::string primary = field(result, PG_DIAG_MESSAGE_PRIMARY);
        std::string message = !primary.empty() ? primary : trimmed(PQresultErrorMessage(result));
        if (message.empty())
            message = trimmed(PQerrorMessage(conn));
        throw DatabaseError(message, field(result, PG_DIAG_SQLSTATE),
                            field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT));
    }
    throw DatabaseError(trimmed(PQerrorMessage(conn)));
}

} // namespace

Session::Session(const ConnectionSettings& settings)
{
    const std::string port = std::to_string(settings.port);
    const std::string timeout = std::to_string(settings.connectTimeout.count());
    // ISO dates, hex bytea and shortest exact floats are what the layer reads results as.
    std::string options = "-c DateStyle=ISO,YMD -c bytea_output=hex -c extra_float_digits=3";
    if (!settings.options.empty())
        options += " " + settings.options;
    const std::string sslmode(sslModeName(settings.sslMode));

    std::vector<const char*> keys, values;
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) {
            keys.push_back(key);
            values.push_back(value.c_str());
        }
    };
    add("host", settings.server);
    add("port", port);
    add("dbname", settings.database);
    add("user", settings.user);
    add("password", settings.password);
    add("sslmode", sslmode);
    add("connect_timeout", timeout);
    add("application_name", settings.applicationName);
    add("options", options);
    static const std::string utf8 = "UTF8", disable = "disable";
    add("client_encoding", utf8);
    // No Kerberos here; without this libpq may first try a GSS-encrypted exchange.
    add("gssencmode", disable);
    keys.push_back(nullptr);
    values.push_back(nullptr);

    conn_.reset(PQconnectdbParams(keys.data(), values.data(), 0));
    if (!conn_)
        throw DatabaseError("out of memory while connecting to the database");
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        throw DatabaseError(trimmed(PQerrorMessage(conn_.get())));
    // Notices (a DROP ... IF EXISTS that found nothing) are no failures; libpq would print them.
    PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
}

Result Session::execute(const std::string& sql, const BoundValues& values)
{
    Result result(PQexecParams(conn_.get(), sql.c_str(), values.count(), values.types(),
                               values.count() ? values.values() : nullptr, values.lengths(),
                               values.formats(), 0));
    if (!result)
        raise(nullptr, conn_.get());
    switch (PQresultStatus(result.get())) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        return result;
    default:
        raise(result.get(), conn_.get());
    }
}

void Session::executeRows(const std::string& sql, const BoundValues& values,
                          const std::function<void(const Result&)>& take)
{
    if (!PQsendQueryParams(conn_.get(), sql.c_str(), values.count(), values.types(),
                           values.count() ? values.values() : nullptr, values.lengths(), values.formats(), 0))
        raise(nullptr, conn_.get());
    // Refused only when it comes too late; the rows then arrive in one result, which `take` takes
    // as well.
    PQsetSingleRowMode(conn_.get());
    std::exception_ptr refused;
    Result failed;
    while (Result result{PQgetResult(conn_.get())}) {
        switch (PQresultStatus(result.get())) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK:
        case PGRES_EMPTY_QUERY:
            if (refused || failed)
                break;
            try {
                take(result);
            } catch (...) {
                refused = std::current_exception();
            }
            break;
        default:
            if (!failed)
                failed = result;
        }
    }
    if (refused)
        std::rethrow_exception(refused);
    if (failed)
        raise(failed.get(), conn_.get());
}

bool Session::isIdle() const
{
    return PQstatus(conn_.get()) == CONNECTION_OK && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
}

bool Session::isBroken() const
{
    return PQstatus(conn_.get()) != CONNECTION_OK;
}

bool Session::inTransaction() const
{
    auto status = PQtransactionStatus(conn_.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

void Session::rollbackQuietly() noexcept
{
    if (isBroken() || !inTransaction())
        return;
    PQclear(PQexec(conn_.get(), "ROLLBACK"));
}

} // namespace tarvokin::db
