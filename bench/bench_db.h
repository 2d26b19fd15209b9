// The benchmarks' connection to the scratch database of the local PostgreSQL, in a schema of
// their own.
#pragma once

#include "bench_report.h"
#include "platform/db/connection_settings.h"

#include <string>

namespace tarvokin::bench {

inline db::ConnectionSettings scratchSettings(const std::string &schema)
{
    db::ConnectionSettings s;
    s.server = "127.0.0.1";
    s.port = std::stoi(pgEnv("TARVOKIN_PG_PORT"));
    s.database = pgEnv("TARVOKIN_PG_DB_SCRATCH");
    s.user = pgEnv("TARVOKIN_PG_USER");
    s.password = pgEnv("TARVOKIN_PG_PASSWORD");
    s.sslMode = db::SslMode::Prefer;
    s.options = "-c search_path=" + schema;
    s.disconnectedMode = false;
    return s;
}

} // namespace tarvokin::bench
