#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "sandbox/pki.h"
#include "sandbox/role.h"

namespace tarvokin::sandbox {

// One role's server on its own port and thread: https with the sandbox's server certificate,
// plain http for the secondary time service. The api-cert listener also requires a client
// certificate issued by the qualified authority (a handshake without one fails); the oauth and
// etransport listeners ask for one and refuse one from another authority, but let a client
// without any in.
class Listener {
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    // Binds `host`:`port` (0: a free port) and starts serving; throws SandboxError on failure.
    // `noDelay` sets TCP_NODELAY on the connections.
    Listener(Role role, const Pki &pki, const std::string &host, int port, bool noDelay,
             Handler handler);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    Role role() const { return role_; }
    int port() const { return port_; }
    // "https://127.0.0.1:PORT", without a trailing "/".
    std::string baseUrl() const;
    void stop();

private:
    Role role_;
    std::string host_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

} // namespace tarvokin::sandbox
