// How much the dataset layer costs over libpq alone when a query of many rows is opened: the same
// SELECT run with PQexecParams and every value copied out as text (the baseline), and opened as a
// Query with declared fields (typed values, kind checks), the two in turn round by round so that
// the machine's drift falls on both; the median of each and the ratio last. Needs the local PostgreSQL's environment
// (scripts/pg-local start, then source its env); works in a schema of its own in the scratch
// database and drops it at the end.
//
//   build/bench/bench_query_open [rows] [rounds]
#include "bench_db.h"
#include "child_peak.h"
#include "platform/db/connection.h"
#include "platform/db/field_list.h"
#include "platform/db/named_sql.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarvokin;

namespace {

const char *kSelect = "select data_doc, tip_doc, nr_doc, partener, val_mon, data_listare from bench_doc"
                      " where data_doc >= :pDataIncep order by data_doc desc, nr_doc desc";

const char *kFields = "data_doc: date, required; tip_doc: text(7); nr_doc: text(15); partener: text(100);"
                      "val_mon: float; data_listare: date-time";


} // namespace

int main(int argc, char **argv)
try {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string schema = "bench_" + std::to_string(getpid());

    db::Connection connection(bench::scratchSettings("public"));
    db::SqlStatement(connection, "schema", "create schema " + schema).execute();
    db::Connection work(bench::scratchSettings(schema));
    db::SqlStatement fill(work, "table",
                          "create table bench_doc as select current_date - (i % 365) as data_doc, 'FactFI'::varchar(7) as tip_doc,"
                          " ('AF' || lpad(i::text, 8, '0'))::varchar(15) as nr_doc, ('Partener ' || (i % 97))::varchar(100) as partener,"
                          " (i * 1.25)::float8 as val_mon, localtimestamp as data_listare from generate_series(1, :n) as i");
    fill.param("n").setInt(rows);
    fill.execute();

    // Peak memory first, while this process is small: each side in a child process of its own,
    // with connections of its own.
    const std::string connInfo = "host=127.0.0.1 port=" + bench::pgEnv("TARVOKIN_PG_PORT") +
                                 " dbname=" + bench::pgEnv("TARVOKIN_PG_DB_SCRATCH") + " user=" + bench::pgEnv("TARVOKIN_PG_USER") +
                                 " password=" + bench::pgEnv("TARVOKIN_PG_PASSWORD") + " options='-c search_path=" + schema + "'";
    const long libpqPeak = bench::peakKiB([&] {
        PGconn *conn = PQconnectdb(connInfo.c_str());
        const std::string sql = db::NamedSql(kSelect).text();
        const char *from = "2000-01-01";
        PGresult *result = PQexecParams(conn, sql.c_str(), 1, nullptr, &from, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != rows)
            _exit(1);
        size_t sum = 0;
        for (int r = 0; r < PQntuples(result); ++r)
            for (int c = 0; c < PQnfields(result); ++c)
                sum += std::string(PQgetvalue(result, r, c)).size();
        _exit(sum > 0 ? 0 : 1);
    });
    const long queryPeak = bench::peakKiB([&] {
        db::Connection own(bench::scratchSettings(schema));
        db::Query listed(own, "dsBench", kSelect, db::parseFieldList(kFields));
        listed.param("pDataIncep").setDate(parseIsoDate("2000-01-01"));
        listed.open();
        _exit(listed.recordCount() == rows ? 0 : 1);
    });

    // Baseline: libpq alone, every value read as text.
    std::unique_ptr<PGconn, decltype(&PQfinish)> raw(
        PQconnectdb(("host=127.0.0.1 port=" + bench::pgEnv("TARVOKIN_PG_PORT") + " dbname=" + bench::pgEnv("TARVOKIN_PG_DB_SCRATCH") +
                     " user=" + bench::pgEnv("TARVOKIN_PG_USER") + " password=" + bench::pgEnv("TARVOKIN_PG_PASSWORD") +
                     " options='-c search_path=" + schema + "'")
                        .c_str()),
        &PQfinish);
    if (PQstatus(raw.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(raw.get()));
    const std::string rawSql = db::NamedSql(kSelect).text();
    const char *since = "2000-01-01";
    size_t checksum = 0;
    auto libpq = [&] {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexecParams(raw.get(), rawSql.c_str(), 1, nullptr, &since, nullptr, nullptr, 0), &PQclear);
        for (int r = 0; r < PQntuples(result.get()); ++r)
            for (int c = 0; c < PQnfields(result.get()); ++c)
                checksum += std::string(PQgetvalue(result.get(), r, c)).size();
    };

    db::Query query(work, "dsBench", kSelect, db::parseFieldList(kFields));
    query.param("pDataIncep").setDate(parseIsoDate(since));
    auto layer = [&] {
        query.close();
        query.open();
        for (query.first(); !query.eof(); query.next())
            checksum += query.asString("nr_doc").size();
    };
    std::vector<double> baseline, ours;
    for (int i = 0; i < rounds; ++i) {
        baseline.push_back(bench::timed(libpq));
        ours.push_back(bench::timed(layer));
    }
    const double b = bench::median(baseline), o = bench::median(ours);

    db::SqlStatement(connection, "drop", "drop schema " + schema + " cascade").execute();
    std::printf("rows %d, median of %d rounds in turn (checksum %zu)\n", rows, rounds, checksum);
    std::printf("libpq alone      %8.2f ms\n", b * 1e3);
    std::printf("Query.open       %8.2f ms\n", o * 1e3);
    std::printf("peak memory: libpq %ld KiB, Query %ld KiB\n", libpqPeak, queryPeak);
    bench::report("peak memory, list of " + std::to_string(rows) + " rows opened vs libpq holding them",
                  bench::figure(queryPeak / 1024.0, "MiB"), bench::figure(libpqPeak / 1024.0, "MiB"),
                  double(queryPeak) / double(libpqPeak), 1.5);
    bench::report("opening a list of " + std::to_string(rows) + " rows vs libpq copying every value",
                  bench::figure(o * 1e3, "ms"), bench::figure(b * 1e3, "ms"), o / b, 1.2);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_query_open: %s\n", failure.what());
    return 1;
}
