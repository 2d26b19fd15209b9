#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tarvokin::db {

// libpq's SSL modes. Require uses SSL or fails; Prefer uses it when the server offers it.
// Neither checks the server's certificate (VerifyCa and VerifyFull do).
enum class SslMode { Disable, Allow, Prefer, Require, VerifyCa, VerifyFull };

// libpq's spelling: "disable", "allow", "prefer", "require", "verify-ca", "verify-full".
std::string_view sslModeName(SslMode mode);

// Everything that decides which server session a connection opens. Two connections with equal
// settings share pooled sessions. libpq never prompts for a login: a missing or wrong password
// fails the connection.
struct ConnectionSettings {
    std::string server; // host name, address, or a Unix-socket folder when it starts with "/"
    int port = 5432;
    std::string database;
    std::string user;
    std::string password;
    SslMode sslMode = SslMode::Prefer;
    std::chrono::seconds connectTimeout{15};
    // Shown in pg_stat_activity; empty leaves libpq's default.
    std::string applicationName;
    // Extra server options in libpq's "options" form, e.g. "-c search_path=s1".
    std::string options;
    // A session no longer needed goes to the process-wide pool, and a statement takes an idle
    // pooled session with the same settings before opening a new one.
    bool pooling = false;
    // A session is opened when a statement needs the server and given up once the statement is
    // done and its rows fetched, unless the connection was connected explicitly.
    bool disconnectedMode = true;

    bool operator==(const ConnectionSettings&) const = default;
};

} // namespace tarvokin::db
