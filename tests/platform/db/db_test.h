#pragma once

#include "platform/db/connection.h"
#include "platform/db/connection_settings.h"
#include "platform/db/database_error.h"
#include "platform/db/session.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvokin::db::test {

using namespace tarvokin::testsupport;

// A DatabaseError with the server's SQLSTATE `sqlstate` and a message that `message` matches.
inline auto throwsSqlstate(const std::string& sqlstate, ::testing::Matcher<std::string> message = ::testing::_)
{
    return Throws<DatabaseError>(::testing::AllOf(
        ::testing::ResultOf([](const DatabaseError& e) { return e.sqlstate(); }, sqlstate),
        ::testing::ResultOf([](const DatabaseError& e) { return std::string(e.what()); }, message)));
}

// A test against the local server's scratch database, in a schema of this process's own
// (t_<pid>, created empty before the test and dropped after it). Fails when the environment of
// scripts/pg-local is missing.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // TCP to the scratch database as the test role, SSL "prefer", this process's application
    // name and schema; disconnected mode, no pooling.
    ConnectionSettings settings() const;
    // Runs SQL on a session of the fixture's own, outside the layer's connections.
    void exec(const std::string& sql);
    // One value in text form ("" for null) from the fixture's session.
    std::string scalar(const std::string& sql);
    // Server sessions open under settings().applicationName, the fixture's own excluded.
    int serverSessions();

    std::string schema_;
    std::string applicationName_;
    std::unique_ptr<Session> admin_;
};

} // namespace tarvokin::db::test
