// Whether a step of the grid's row walk costs the same whatever the number of rows listed: a
// grid over 100,000 rows (by default) against one over 1,000, each stepping through a stretch of
// rows with goToNextRow (the navigator shown, so each step also locates the record), in turn round
// by round. Offscreen; needs the local PostgreSQL's environment (scripts/pg-local start, then
// source its env); works in a schema of its own in the scratch database and drops it at the end.
//
//   build/bench/bench_grid_walk [rows] [steps] [rounds]
#include "bench_db.h"
#include "platform/db/connection.h"
#include "platform/db/field_list.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/ui/grid_table_view.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace tarvokin;
using Clock = std::chrono::steady_clock;

namespace {

// A grid over the first `rows` rows of the table, sorted by amount, as the workbench lists.
struct Listed {
    db::Query query;
    ui::GridTableView grid;

    Listed(db::Connection &connection, int rows)
        : query(connection, "dsBench", "select * from bench_doc where id <= " + std::to_string(rows) + " order by id",
                db::parseFieldList("id: integer; nr_doc: text(15); partener: text(100); val_mon: float"))
    {
        grid.addColumn("nr_doc", "nr_doc");
        grid.addColumn("partener", "partener");
        grid.addColumn("val_mon", "val_mon");
        grid.setNavigatorShown(true);
        grid.resize(800, 600);
        grid.setQuery(&query);
        query.open();
        grid.sortBy(grid.column("val_mon"), Qt::AscendingOrder);
        grid.show();
        grid.goToFirstRow();
        grid.goToNextRow(); // the first step builds what the walk keeps
    }

    double steps(int count)
    {
        grid.goToFirstRow();
        auto start = Clock::now();
        for (int i = 0; i < count; ++i)
            grid.goToNextRow();
        return std::chrono::duration<double>(Clock::now() - start).count() / count;
    }
};

} // namespace

int main(int argc, char **argv)
try {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int small = 1000;
    const int large = argc > 1 ? std::max(small, std::atoi(argv[1])) : 100 * small;
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const std::string schema = "bench_" + std::to_string(getpid());

    db::Connection connection(bench::scratchSettings("public"));
    db::SqlStatement(connection, "schema", "create schema " + schema).execute();
    double s = 0, l = 0;
    {
        db::Connection work(bench::scratchSettings(schema));
        db::SqlStatement fill(work, "table",
                              "create table bench_doc as select i as id, ('AF' || lpad(i::text, 8, '0'))::varchar(15) as nr_doc,"
                              " ('Partener ' || (i % 97))::varchar(100) as partener, ((i * 7919) % 100003)::float8 as val_mon"
                              " from generate_series(1, :n) as i");
        fill.param("n").setInt(large);
        fill.execute();
        Listed few(work, small), many(work, large);
        if (few.grid.filteredRecordCount() != small || many.grid.filteredRecordCount() != large)
            throw std::runtime_error("the grids do not list the rows asked for");
        std::vector<double> smallTimes, largeTimes;
        for (int i = 0; i < rounds; ++i) {
            smallTimes.push_back(few.steps(count));
            largeTimes.push_back(many.steps(count));
        }
        s = bench::median(smallTimes);
        l = bench::median(largeTimes);
    }
    db::SqlStatement(connection, "drop", "drop schema " + schema + " cascade").execute();
    std::printf("grid walk, %d steps of goToNextRow, median of %d rounds, per step\n", count, rounds);
    std::printf("%7d rows listed %10.1f us\n", small, s * 1e6);
    std::printf("%7d rows listed %10.1f us\n", large, l * 1e6);
    bench::report("next row, " + std::to_string(large) + " rows listed vs " + std::to_string(small),
                  bench::figure(l * 1e6, "us"), bench::figure(s * 1e6, "us"), l / s, 1.5);
    return 0;
} catch (const std::exception &failure) {
    std::fprintf(stderr, "bench_grid_walk: %s\n", failure.what());
    return 1;
}
