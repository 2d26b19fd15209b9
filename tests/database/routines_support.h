// Support for the tests of the company database routines: a libpq connection to the local test
// server named by the TARVOKIN_PG_* environment, queries with bound text parameters, and readers
// for the UBL documents the routines write.
#pragma once

#include <libpq-fe.h>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace routines_test {

// A database failure, with PostgreSQL's SQLSTATE and message.
struct DbError : std::runtime_error {
    DbError(std::string state, const std::string &message)
        : std::runtime_error(message), sqlstate(std::move(state)) {}
    std::string sqlstate;
};

using Param = std::optional<std::string>;  // std::nullopt binds SQL NULL

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};

// One result set; values as text, NULL as std::nullopt.
class Rows {
public:
    explicit Rows(PGresult *r) : result_(r) {}
    int size() const { return PQntuples(result_.get()); }
    bool isNull(int row, int col) const { return PQgetisnull(result_.get(), row, col) != 0; }
    std::optional<std::string> get(int row, int col) const {
        if (isNull(row, col)) return std::nullopt;
        return std::string(PQgetvalue(result_.get(), row, col), PQgetlength(result_.get(), row, col));
    }
    std::string text(int row, int col) const { return get(row, col).value_or(std::string()); }
    std::optional<std::string> get(int row, const char *column) const { return get(row, columnIndex(column)); }
    std::string text(int row, const char *column) const { return text(row, columnIndex(column)); }
    bool isNull(int row, const char *column) const { return isNull(row, columnIndex(column)); }

private:
    int columnIndex(const char *column) const {
        int c = PQfnumber(result_.get(), column);
        if (c < 0) throw std::logic_error(std::string("no column ") + column);
        return c;
    }
    std::unique_ptr<PGresult, ResultDeleter> result_;
};

inline std::string requireEnv(const char *name) {
    const char *v = std::getenv(name);
    if (v == nullptr || *v == '\0')
        throw std::runtime_error(std::string("environment variable ") + name +
                                 " is not set: start the test server with scripts/pg-local start DIR "
                                 "and source DIR/env");
    return v;
}

struct ConnDeleter {
    void operator()(PGconn *c) const { PQfinish(c); }
};

// A connection to the company database of the test server.
class Db {
public:
    Db() {
        std::string info = "host=" + requireEnv("TARVOKIN_PG_HOST") + " port=" + requireEnv("TARVOKIN_PG_PORT") +
                           " user=" + requireEnv("TARVOKIN_PG_USER") + " dbname=" +
                           requireEnv("TARVOKIN_PG_DB_COMPANY") + " sslmode=require connect_timeout=10";
        const char *keys[] = {"dbname", "password", nullptr};
        std::string password = requireEnv("TARVOKIN_PG_PASSWORD");
        const char *values[] = {info.c_str(), password.c_str(), nullptr};
        conn_.reset(PQconnectdbParams(keys, values, 1));
        if (PQstatus(conn_.get()) != CONNECTION_OK)
            throw std::runtime_error(std::string("cannot connect to the test database: ") +
                                     PQerrorMessage(conn_.get()));
        exec("SET client_min_messages = warning");
    }

    Rows exec(const std::string &sql, const std::vector<Param> &params = {}) {
        std::vector<const char *> values;
        values.reserve(params.size());
        for (const auto &p : params) values.push_back(p ? p->c_str() : nullptr);
        PGresult *r = PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        Rows rows(r);
        auto status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            throw DbError(state ? state : "", primary ? primary : PQerrorMessage(conn_.get()));
        }
        return rows;
    }

    std::optional<std::string> value(const std::string &sql, const std::vector<Param> &params = {}) {
        Rows r = exec(sql, params);
        if (r.size() != 1) throw std::logic_error("expected one row from: " + sql);
        return r.get(0, 0);
    }

    // The failure of a statement that must fail; fails the test when it succeeds.
    // Inside a transaction the statement runs under a savepoint, so that the transaction goes on.
    DbError failure(const std::string &sql, const std::vector<Param> &params = {}) {
        bool inTransaction = PQtransactionStatus(conn_.get()) == PQTRANS_INTRANS;
        if (inTransaction) exec("SAVEPOINT expected_failure");
        try {
            exec(sql, params);
        } catch (const DbError &e) {
            if (inTransaction) exec("ROLLBACK TO SAVEPOINT expected_failure");
            return e;
        }
        ADD_FAILURE() << "statement succeeded, an error was expected: " << sql;
        return DbError("", "");
    }

private:
    std::unique_ptr<PGconn, ConnDeleter> conn_;
};

// A transaction rolled back at the end of the scope: tests that change data leave nothing behind,
// and other test processes never see their rows.
class RolledBack {
public:
    explicit RolledBack(Db &db) : db_(db) { db_.exec("BEGIN"); }
    ~RolledBack() {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
    RolledBack(const RolledBack &) = delete;
    RolledBack &operator=(const RolledBack &) = delete;

private:
    Db &db_;
};

// A decimal amount as whole cents; fails the test unless it has exactly two decimals.
inline long long cents(const std::string &amount) {
    static const std::regex form(R"(^-?\d+\.\d{2}$)");
    EXPECT_TRUE(std::regex_match(amount, form)) << "amount not written with two decimals: '" << amount << "'";
    bool negative = !amount.empty() && amount[0] == '-';
    std::string digits;
    for (char c : amount)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.empty()) return 0;
    long long v = std::stoll(digits);
    return negative ? -v : v;
}

inline std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// UBL namespaces.
// UBL 2.1 namespaces: one stem, the document or component name after it.
inline const std::string kUblNs = "urn:oasis:names:specification:ubl:schema:xsd:";
inline const std::string kInvoiceNs = kUblNs + "Invoice-2";
inline const std::string kCreditNoteNs = kUblNs + "CreditNote-2";
inline const std::string kCacNs = kUblNs + "CommonAggregateComponents-2";
inline const std::string kCbcNs = kUblNs + "CommonBasicComponents-2";
inline constexpr const char *kCiusRo = "urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1";

// The namespace a prefixed (or unprefixed) element name resolves to, looking up the declarations
// on the element and its ancestors.
inline std::string namespaceOf(pugi::xml_node node) {
    std::string name = node.name();
    auto colon = name.find(':');
    std::string attr = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    for (pugi::xml_node n = node; n; n = n.parent())
        if (auto a = n.attribute(attr.c_str())) return a.value();
    return {};
}

// The child elements of a node with the given name; the tests check the prefixes' namespaces once
// per document, so names are compared with their prefix.
inline std::vector<pugi::xml_node> children(pugi::xml_node node, const char *name) {
    std::vector<pugi::xml_node> out;
    for (auto c : node.children(name)) out.push_back(c);
    return out;
}

// The single element at a path of prefixed names below node ("cac:Party/cbc:Name"); an empty node
// when missing. Fails the test when an element on the path occurs more than once.
inline pugi::xml_node at(pugi::xml_node node, const std::string &path) {
    std::stringstream s(path);
    std::string step;
    while (node && std::getline(s, step, '/')) {
        auto all = children(node, step.c_str());
        EXPECT_LE(all.size(), 1u) << step << " occurs " << all.size() << " times";
        node = all.empty() ? pugi::xml_node() : all.front();
    }
    return node;
}

inline std::string textAt(pugi::xml_node node, const std::string &path) {
    return at(node, path).child_value();
}

}  // namespace routines_test
