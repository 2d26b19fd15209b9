// Connections: SSL modes, connection failures, disconnected mode and pooling.
#include "db_test.h"

#include "platform/db/connection_pool.h"
#include "platform/db/database_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace tarvokin::db;
using tarvokin::db::test::DbTest;

namespace {

// A TCP listener on 127.0.0.1 that answers each SSL request with 'N' ("no SSL here"), as a server
// without SSL does, and then hangs up.
class NoSslServer {
public:
    NoSslServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        socklen_t length = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            int client = accept(fd_, nullptr, nullptr);
            if (client < 0)
                return;
            unsigned char request[8];
            size_t got = 0;
            while (got < sizeof request) {
                ssize_t n = read(client, request + got, sizeof request - got);
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            const char refusal = 'N';
            if (got == sizeof request)
                (void)!write(client, &refusal, 1);
            close(client);
        });
    }
    ~NoSslServer()
    {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string connectFailure(const ConnectionSettings& settings)
{
    try {
        Connection con(settings);
        con.connect();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlstate(), "");
        return e.what();
    }
    return "connected";
}

int backendPid(Connection& con)
{
    Query q(con, "dsPid", "SELECT pg_backend_pid() AS pid");
    q.open();
    return q.asInt("pid");
}

} // namespace

class Connections : public DbTest {
protected:
    // Waits for backends that were told to go; their exit is asynchronous on the server.
    int settledSessions(int expected)
    {
        int count = serverSessions();
        for (int i = 0; i < 500 && count != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            count = serverSessions();
        }
        return count;
    }
};

TEST_F(Connections, ssl_modes_decide_whether_the_session_is_encrypted)
{
    struct Case {
        SslMode mode;
        const char* encrypted;
    } cases[] = {{SslMode::Require, "t"}, {SslMode::Prefer, "t"}, {SslMode::Disable, "f"}};
    for (const Case& c : cases) {
        ConnectionSettings s = settings();
        s.sslMode = c.mode;
        Connection con(s);
        Query q(con, "dsSsl", "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
        q.setFields({FieldDef::boolean("ssl")});
        q.open();
        EXPECT_EQ(q.asString("ssl"), c.encrypted[0] == 't' ? "true" : "false") << sslModeName(c.mode);
    }
}

TEST_F(Connections, failures_to_connect_carry_libpqs_message)
{
    NoSslServer noSsl;
    ConnectionSettings refused = settings();
    refused.port = noSsl.port();
    refused.sslMode = SslMode::Require;
    const std::string message = connectFailure(refused);
    EXPECT_NE(message.find("server does not support SSL, but SSL was required"), std::string::npos) << message;

    ConnectionSettings wrongPassword = settings();
    wrongPassword.password = "not-the-password";
    EXPECT_NE(connectFailure(wrongPassword).find("password authentication failed for user \"" + settings().user + "\""),
              std::string::npos);

    ConnectionSettings noDatabase = settings();
    noDatabase.database = "no_such_database_here";
    EXPECT_NE(connectFailure(noDatabase).find("database \"no_such_database_here\" does not exist"), std::string::npos);
}

TEST_F(Connections, a_query_fails_with_the_connection_error_and_stays_closed)
{
    NoSslServer noSsl;
    ConnectionSettings s = settings();
    s.port = noSsl.port();
    s.sslMode = SslMode::Require;
    Connection con(s);
    Query q(con, "dsEu", "SELECT 1");
    EXPECT_THROW(q.open(), DatabaseError);
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(con.isConnected());
}

TEST_F(Connections, disconnected_mode_leaves_no_server_session_once_rows_are_fetched)
{
    Connection con(settings());
    Query q(con, "dsRows", "SELECT g AS n FROM generate_series(1, 3) g");
    q.open();
    EXPECT_FALSE(con.isConnected());
    EXPECT_EQ(settledSessions(0), 0);
    q.last(); // the fetched rows stay readable
    EXPECT_EQ(q.asInt("n"), 3);

    // Each statement gets a session of its own.
    EXPECT_NE(backendPid(con), backendPid(con));
}

TEST_F(Connections, without_disconnected_mode_or_after_connect_the_session_stays)
{
    ConnectionSettings s = settings();
    s.disconnectedMode = false;
    Connection kept(s);
    const int pid = backendPid(kept);
    EXPECT_TRUE(kept.isConnected());
    EXPECT_EQ(backendPid(kept), pid);
    EXPECT_EQ(serverSessions(), 1);

    Connection connected(settings());
    connected.connect();
    EXPECT_EQ(backendPid(connected), backendPid(connected));
    connected.disconnect();
    kept.disconnect();
    EXPECT_EQ(settledSessions(0), 0);
}

TEST_F(Connections, pooling_serves_the_next_statement_with_the_idle_session)
{
    ConnectionSettings s = settings();
    s.pooling = true;
    Connection first(s);
    const int pid = backendPid(first);
    EXPECT_FALSE(first.isConnected());
    EXPECT_EQ(ConnectionPool::instance().idleCount(s), 1u);

    Connection second(s); // another connection with the same settings shares the pool
    EXPECT_EQ(backendPid(second), pid);
    SqlStatement statement(first, "stmt", "SELECT 1");
    statement.execute();
    EXPECT_EQ(backendPid(first), pid);
    EXPECT_EQ(serverSessions(), 1);

    ConnectionSettings other = s;
    other.sslMode = SslMode::Require; // other settings: not the pooled session
    Connection third(other);
    EXPECT_NE(backendPid(third), pid);
}

TEST_F(Connections, changing_the_database_closes_the_held_session_only_when_it_differs)
{
    ConnectionSettings s = settings();
    s.disconnectedMode = false;
    Connection con(s);
    const int pid = backendPid(con);
    con.setDatabase(s.database);
    con.setServer(s.server);
    con.setPort(s.port);
    EXPECT_TRUE(con.isConnected());
    EXPECT_EQ(backendPid(con), pid);

    con.setDatabase("postgres");
    EXPECT_FALSE(con.isConnected());
    Query q(con, "dsDb", "SELECT current_database() AS db");
    q.open();
    EXPECT_EQ(q.asString("db"), "postgres");
}
