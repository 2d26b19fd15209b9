#pragma once

#include "platform/db/connection_settings.h"
#include "platform/db/session.h"

#include <memory>

namespace tarvokin::db {

// A named place to run statements: its settings, and the session it holds while one is needed.
//
// In disconnected mode (the default) a session is opened when a statement needs the server and
// given up when the statement is done and its rows fetched: closed, or handed to the pool when
// pooling is on. connect() keeps a session until disconnect(), whatever the mode; without
// disconnected mode the first statement's session is kept likewise.
//
// Queries and statements refer to their connection; it must outlive them. Single-threaded use.
class Connection {
public:
    explicit Connection(ConnectionSettings settings = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectionSettings& settings() const { return settings_; }
    // Any change of value closes the held session, so the next statement uses the new settings;
    // setting an equal value changes nothing.
    void setSettings(ConnectionSettings settings);
    void setServer(std::string server);
    void setPort(int port);
    void setDatabase(std::string database);
    void setUser(std::string user);
    void setPassword(std::string password);
    void setSslMode(SslMode mode);
    void setConnectTimeout(std::chrono::seconds timeout);
    void setApplicationName(std::string name);
    void setOptions(std::string options);
    void setPooling(bool on);
    void setDisconnectedMode(bool on);

    // Opens a session now (or takes a pooled one) and keeps it; throws DatabaseError.
    void connect();
    // Gives up the held session (to the pool when pooling is on).
    void disconnect();
    bool isConnected() const { return session_ != nullptr; }

    // The session one statement runs on, held for as long as the lease lives. Leases nest: a
    // second one while the first lives shares its session.
    class Lease {
    public:
        Lease(Lease&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Session& session() const { return *owner_->session_; }
        Session* operator->() const { return owner_->session_.get(); }

    private:
        friend class Connection;
        explicit Lease(Connection* owner) : owner_(owner) {}
        Connection* owner_;
    };
    // Connects when nothing is held; throws DatabaseError with libpq's message when that fails.
    Lease acquire();

private:
    void endLease();
    void dropSession();
    void change(ConnectionSettings next);
    template <typename T>
    void set(T ConnectionSettings::*member, T value)
    {
        ConnectionSettings next = settings_;
        next.*member = std::move(value);
        change(std::move(next));
    }

    ConnectionSettings settings_;
    // The settings the held session was opened with: its key in the pool.
    ConnectionSettings sessionSettings_;
    std::unique_ptr<Session> session_;
    bool kept_ = false;
    int leases_ = 0;
};

} // namespace tarvokin::db
