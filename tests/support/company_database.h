#pragma once
// A company database of the test's own: a clone of the demo company (TARVOKIN_PG_DB_TEMPLATE) on
// the local PostgreSQL, named after the process so that tests may run in parallel, dropped when the
// object goes. The settings come from scripts/pg-local's environment.

#include "platform/db/connection.h"
#include "platform/db/sql_statement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tarvokin::testsupport {

inline std::string pgEnv(const char *name)
{
    const char *v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string(name) + " is not set: start scripts/pg-local and source its env");
    return v;
}

inline db::ConnectionSettings pgSettings(const std::string &database)
{
    db::ConnectionSettings s;
    s.server = "127.0.0.1";
    s.port = std::stoi(pgEnv("TARVOKIN_PG_PORT"));
    s.database = database;
    s.user = pgEnv("TARVOKIN_PG_USER");
    s.password = pgEnv("TARVOKIN_PG_PASSWORD");
    s.sslMode = db::SslMode::Require;
    return s;
}

inline void runSql(const std::string &database, const std::string &sql)
{
    db::Connection connection(pgSettings(database));
    db::SqlStatement(connection, "setup", sql).execute();
}

class CompanyDatabase {
public:
    // Each instance gets a name of its own: a pooled connection to a dropped namesake would be dead.
    explicit CompanyDatabase(const std::string &prefix)
        : name_(prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++instances()))
    {
        runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"),
               "CREATE DATABASE " + name_ + " TEMPLATE " + pgEnv("TARVOKIN_PG_DB_TEMPLATE"));
    }
    ~CompanyDatabase()
    {
        try {
            runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception &e) {
            ADD_FAILURE() << "dropping " << name_ << ": " << e.what();
        }
    }
    CompanyDatabase(const CompanyDatabase &) = delete;
    CompanyDatabase &operator=(const CompanyDatabase &) = delete;

    const std::string &name() const { return name_; }
    // Runs the statements of `sql` one by one (split at ";" outside quotes).
    void run(const std::string &sql) const
    {
        db::Connection connection(pgSettings(name_));
        std::string statement;
        bool quoted = false;
        for (char c : sql + ";") {
            if (c == '\'')
                quoted = !quoted;
            if (c == ';' && !quoted) {
                if (statement.find_first_not_of(" \t\r\n") != std::string::npos)
                    db::SqlStatement(connection, "setup", statement).execute();
                statement.clear();
            } else {
                statement += c;
            }
        }
    }
    // Points a connection at this database, as a login does with the company connection.
    void point(db::Connection &connection) const
    {
        connection.setServer("127.0.0.1");
        connection.setPort(std::stoi(pgEnv("TARVOKIN_PG_PORT")));
        connection.setDatabase(name_);
        connection.setSslMode(db::SslMode::Require);
    }

private:
    static int &instances()
    {
        static int count = 0;
        return count;
    }

    std::string name_;
};

} // namespace tarvokin::testsupport
