#include "platform/db/session.h"

#include "platform/db/database_error.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>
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

// Statements worth keeping prepared: those the server plans. Transaction control, SET and other
// utility statements run as they are.
bool keptPrepared(const std::string& sql)
{
    size_t start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start])))
        ++start;
    size_t end = start;
    std::string word;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end])))
        word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(sql[end++]))));
    return word == "select" || word == "insert" || word == "update" || word == "delete" || word == "with";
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

std::string Session::preparedKey(const std::string& sql, const BoundValues& values)
{
    std::string key = sql;
    key.push_back('\0');
    for (int i = 0; i < values.count(); ++i)
        key += std::to_string(values.types()[i]) + ",";
    return key;
}

std::string Session::preparedName(const std::string& sql, const BoundValues& values)
{
    if (!keptPrepared(sql))
        return {};
    const std::string key = preparedKey(sql, values);
    if (auto found = prepared_.find(key); found != prepared_.end())
        return found->second;
    if (prepared_.size() >= maxPrepared) {
        // DEALLOCATE fails in a transaction that a failure has ended; such a statement runs unkept.
        if (inTransaction())
            return {};
        const std::string oldest = preparedOrder_.front();
        preparedOrder_.pop_front();
        Result dropped(PQexec(conn_.get(), ("DEALLOCATE " + prepared_[oldest]).c_str()));
        prepared_.erase(oldest);
    }
    std::string name = "tarvokin_" + std::to_string(++preparedSerial_);
    Result result(PQprepare(conn_.get(), name.c_str(), sql.c_str(), values.count(), values.types()));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        raise(result.get(), conn_.get());
    prepared_.emplace(key, name);
    preparedOrder_.push_back(key);
    return name;
}

bool Session::forgetStale(const PGresult* failed, const std::string& key)
{
    // 0A000: "cached plan must not change result type" (a table read by "select *" changed its
    // columns); 26000: the server no longer knows the name (DEALLOCATE ALL, DISCARD ALL).
    const std::string state = field(failed, PG_DIAG_SQLSTATE);
    if (state != "0A000" && state != "26000")
        return false;
    const auto found = prepared_.find(key);
    if (found == prepared_.end())
        return false;
    if (!inTransaction())
        PQclear(PQexec(conn_.get(), ("DEALLOCATE " + found->second).c_str()));
    prepared_.erase(found);
    preparedOrder_.erase(std::find(preparedOrder_.begin(), preparedOrder_.end(), key));
    return !inTransaction();
}

Result Session::execute(const std::string& sql, const BoundValues& values)
{
    for (bool again = true;;) {
        const std::string name = preparedName(sql, values);
        const char* const* texts = values.count() ? values.values() : nullptr;
        Result result(name.empty() ? PQexecParams(conn_.get(), sql.c_str(), values.count(), values.types(), texts,
                                                  values.lengths(), values.formats(), 0)
                                   : PQexecPrepared(conn_.get(), name.c_str(), values.count(), texts,
                                                    values.lengths(), values.formats(), 0));
        if (!result)
            raise(nullptr, conn_.get());
        switch (PQresultStatus(result.get())) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
        case PGRES_EMPTY_QUERY:
            return result;
        default:
            if (!name.empty() && std::exchange(again, false) && forgetStale(result.get(), preparedKey(sql, values)))
                continue;
            raise(result.get(), conn_.get());
        }
    }
}

void Session::executeRows(const std::string& sql, const BoundValues& values,
                          const std::function<void(const Result&)>& take)
{
    for (bool again = true;;) {
        const std::string name = preparedName(sql, values);
        const char* const* texts = values.count() ? values.values() : nullptr;
        const int sent = name.empty() ? PQsendQueryParams(conn_.get(), sql.c_str(), values.count(), values.types(),
                                                          texts, values.lengths(), values.formats(), 0)
                                      : PQsendQueryPrepared(conn_.get(), name.c_str(), values.count(), texts,
                                                            values.lengths(), values.formats(), 0);
        if (!sent)
            raise(nullptr, conn_.get());
        // Refused only when it comes too late; the rows then arrive in one result, which `take`
        // takes as well.
        PQsetSingleRowMode(conn_.get());
        std::exception_ptr refused;
        Result failed;
        bool taken = false;
        while (Result result{PQgetResult(conn_.get())}) {
            switch (PQresultStatus(result.get())) {
            case PGRES_SINGLE_TUPLE:
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK:
            case PGRES_EMPTY_QUERY:
                if (refused || failed)
                    break;
                taken = true;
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
        if (!failed)
            return;
        if (!name.empty() && !taken && std::exchange(again, false) &&
            forgetStale(failed.get(), preparedKey(sql, values)))
            continue;
        raise(failed.get(), conn_.get());
    }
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
