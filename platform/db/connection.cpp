#include "platform/db/connection.h"

#include "platform/db/connection_pool.h"

namespace tarvokin::db {

Connection::Connection(ConnectionSettings settings) : settings_(std::move(settings)) {}

Connection::~Connection()
{
    leases_ = 0;
    dropSession();
}

void Connection::change(ConnectionSettings next)
{
    if (next == settings_)
        return;
    kept_ = false;
    if (leases_ == 0)
        dropSession();
    settings_ = std::move(next);
}

void Connection::setSettings(ConnectionSettings settings) { change(std::move(settings)); }

void Connection::setServer(std::string value) { set(&ConnectionSettings::server, std::move(value)); }
void Connection::setPort(int value) { set(&ConnectionSettings::port, value); }
void Connection::setDatabase(std::string value) { set(&ConnectionSettings::database, std::move(value)); }
void Connection::setUser(std::string value) { set(&ConnectionSettings::user, std::move(value)); }
void Connection::setPassword(std::string value) { set(&ConnectionSettings::password, std::move(value)); }
void Connection::setSslMode(SslMode value) { set(&ConnectionSettings::sslMode, value); }
void Connection::setConnectTimeout(std::chrono::seconds value) { set(&ConnectionSettings::connectTimeout, value); }
void Connection::setApplicationName(std::string value) { set(&ConnectionSettings::applicationName, std::move(value)); }
void Connection::setOptions(std::string value) { set(&ConnectionSettings::options, std::move(value)); }
void Connection::setPooling(bool value) { set(&ConnectionSettings::pooling, value); }
void Connection::setDisconnectedMode(bool value) { set(&ConnectionSettings::disconnectedMode, value); }

void Connection::connect()
{
    Lease lease = acquire();
    kept_ = true;
}

void Connection::disconnect()
{
    kept_ = false;
    if (leases_ == 0)
        dropSession();
}

Connection::Lease Connection::acquire()
{
    if (session_ && session_->isBroken() && leases_ == 0)
        dropSession();
    if (!session_) {
        if (settings_.pooling)
            session_ = ConnectionPool::instance().take(settings_);
        if (!session_)
            session_ = std::make_unique<Session>(settings_);
        sessionSettings_ = settings_;
    }
    ++leases_;
    return Lease(this);
}

Connection::Lease::~Lease()
{
    if (owner_)
        owner_->endLease();
}

void Connection::endLease()
{
    if (--leases_ > 0 || !session_)
        return;
    // A session opened with settings changed since is given up even when it would be kept.
    const bool current = sessionSettings_ == settings_;
    if (session_->isBroken() || !current || (!kept_ && settings_.disconnectedMode))
        dropSession();
    else
        kept_ = true;
}

void Connection::dropSession()
{
    if (!session_)
        return;
    if (sessionSettings_.pooling)
        ConnectionPool::instance().give(sessionSettings_, std::move(session_));
    session_.reset();
}

} // namespace tarvokin::db
