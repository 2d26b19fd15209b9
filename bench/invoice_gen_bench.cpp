// Whether generating a document's UBL invoice grows linearly with its lines: a document of
// 10 times the lines (10,000 by default) against one of 1,000, generated in turn round by round
// in the company database of the local PostgreSQL (source its env first). The documents live in
// a transaction that is rolled back at the end.
//
//   build/bench/bench_invoice_gen [lines] [rounds]
#include "bench_report.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

struct Db {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn{nullptr, &PQfinish};

    Db()
    {
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        std::string values[] = {tarvokin::bench::pgEnv("TARVOKIN_PG_HOST"), tarvokin::bench::pgEnv("TARVOKIN_PG_PORT"), tarvokin::bench::pgEnv("TARVOKIN_PG_DB_COMPANY"),
                                tarvokin::bench::pgEnv("TARVOKIN_PG_USER"), tarvokin::bench::pgEnv("TARVOKIN_PG_PASSWORD")};
        const char *v[] = {values[0].c_str(), values[1].c_str(), values[2].c_str(), values[3].c_str(),
                           values[4].c_str(), nullptr};
        conn.reset(PQconnectdbParams(keys, v, 0));
        if (PQstatus(conn.get()) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(conn.get()));
    }

    std::string run(const std::string &sql, const std::vector<std::string> &params = {})
    {
        std::vector<const char *> values;
        for (const auto &p : params)
            values.push_back(p.c_str());
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexecParams(conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                         nullptr, 0),
            &PQclear);
        auto status = PQresultStatus(r.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error(PQresultErrorMessage(r.get()));
        return status == PGRES_TUPLES_OK && PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
    }
};

void insertDocument(Db &db, const std::string &nr, int lines)
{
    db.run("INSERT INTO doc (data_doc, tip_doc, nr_doc, partener) VALUES ('2025-02-03', 'FactFI', $1, 'Agro & Co SRL')",
           {nr});
    db.run("INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, um, cantitate, pret_mon, cota_tva) "
           "SELECT '2025-02-03', 'FactFI', $1, i, 'Articol ' || i, 'KGM', (i % 50) + 1, (i % 13) + 0.25, "
           "       (ARRAY[19, 9, 5])[i % 3 + 1] FROM generate_series(1, $2::integer) i",
           {nr, std::to_string(lines)});
}

} // namespace

int main(int argc, char **argv)
try {
    const int small = 1000;
    const int large = argc > 1 ? std::max(small, std::atoi(argv[1])) : 10 * small;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Db db;
    db.run("BEGIN");
    insertDocument(db, "BENCH-1000", small);
    insertDocument(db, "BENCH-10000", large);
    auto generate = [&db](const char *nr) {
        auto start = Clock::now();
        std::string xml = db.run("SELECT o_gen_xml_efactura_furn('2025-02-03', 'FactFI', $1)", {nr});
        if (xml.find("<Invoice") == std::string::npos)
            throw std::runtime_error("no invoice generated");
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    generate("BENCH-1000");  // warms the routines' plans
    std::vector<double> smallTimes, largeTimes;
    for (int i = 0; i < rounds; ++i) {
        smallTimes.push_back(generate("BENCH-1000"));
        largeTimes.push_back(generate("BENCH-10000"));
    }
    db.run("ROLLBACK");
    double s = tarvokin::bench::median(smallTimes), l = tarvokin::bench::median(largeTimes);
    std::printf("invoice generation, median of %d rounds\n", rounds);
    std::printf("%6d lines %10.1f ms\n", small, s * 1e3);
    std::printf("%6d lines %10.1f ms  (lines %.0fx)\n", large, l * 1e3, double(large) / small);
    double goal = 1.2 * large / small;
    tarvokin::bench::report("UBL generation, " + std::to_string(large) + " lines vs " + std::to_string(small),
                            tarvokin::bench::figure(l * 1e3, "ms"), tarvokin::bench::figure(s * 1e3, "ms"), l / s,
                            goal);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_invoice_gen: %s\n", failure.what());
    return 1;
}
