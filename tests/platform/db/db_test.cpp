#include "db_test.h"

#include "platform/db/connection_pool.h"

#include <unistd.h>

#include <cstdlib>

namespace tarvokin::db::test {
namespace {

const char* const requiredVariables[] = {"TARVOKIN_PG_HOST", "TARVOKIN_PG_PORT", "TARVOKIN_PG_USER",
                                         "TARVOKIN_PG_PASSWORD", "TARVOKIN_PG_DB_SCRATCH"};

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

void DbTest::SetUp()
{
    for (const char* name : requiredVariables)
        if (env(name).empty())
            GTEST_FAIL() << name << " is not set: start the test server with `scripts/pg-local start DIR` "
                         << "and `source DIR/env` before running the database tests";
    const std::string pid = std::to_string(getpid());
    schema_ = "t_" + pid;
    applicationName_ = "tvk_db_test_" + pid;

    ConnectionSettings own = settings();
    own.applicationName = "tvk_db_fixture_" + pid;
    admin_ = std::make_unique<Session>(own);
    exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    exec("CREATE SCHEMA " + schema_);
}

void DbTest::TearDown()
{
    ConnectionPool::instance().clear();
    if (admin_)
        exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
}

ConnectionSettings DbTest::settings() const
{
    ConnectionSettings s;
    s.server = env("TARVOKIN_PG_HOST");
    s.port = std::atoi(env("TARVOKIN_PG_PORT").c_str());
    s.database = env("TARVOKIN_PG_DB_SCRATCH");
    s.user = env("TARVOKIN_PG_USER");
    s.password = env("TARVOKIN_PG_PASSWORD");
    s.sslMode = SslMode::Prefer;
    s.applicationName = applicationName_;
    s.options = "-c search_path=" + schema_;
    return s;
}

void DbTest::exec(const std::string& sql)
{
    admin_->execute(sql);
}

std::string DbTest::scalar(const std::string& sql)
{
    Result result = admin_->execute(sql);
    return result.rows() > 0 ? std::string(result.text(0, 0)) : std::string();
}

int DbTest::serverSessions()
{
    BoundValues name;
    name.add(Value(applicationName_));
    Result result = admin_->execute(
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = $1 AND pid <> pg_backend_pid()", name);
    return std::atoi(std::string(result.text(0, 0)).c_str());
}

} // namespace tarvokin::db::test
