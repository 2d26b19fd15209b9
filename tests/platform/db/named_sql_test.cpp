// The `:name` scanner: what counts as a parameter and what the server receives.
#include "platform/db/named_sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvokin::db::NamedSql;

TEST(NamedSql, rewrites_parameters_and_leaves_everything_else_alone)
{
    struct Case {
        const char* sql;
        const char* sent;
        std::vector<std::string> names;
    } cases[] = {
        {"SELECT :a, :b", "SELECT $1, $2", {"a", "b"}},
        {"WHERE x = :pX::date AND y = :pY", "WHERE x = $1::date AND y = $2", {"pX", "pY"}},
        {"SELECT '2024-01-01'::date, col::text", "SELECT '2024-01-01'::date, col::text", {}},
        {"WHERE a = :k OR b = :K OR c = :k", "WHERE a = $1 OR b = $1 OR c = $1", {"k"}},
        {"SELECT ':no', 'it''s :no', :yes", "SELECT ':no', 'it''s :no', $1", {"yes"}},
        {"SELECT E'it\\'s :no', :yes", "SELECT E'it\\'s :no', $1", {"yes"}},
        {"SELECT 'a\\', :yes", "SELECT 'a\\', $1", {"yes"}},
        {"SELECT \":no\", \"say \"\":no\"\"\" FROM t WHERE v = :p",
         "SELECT \":no\", \"say \"\":no\"\"\" FROM t WHERE v = $1", {"p"}},
        {"SELECT 1 -- :no\n, :yes", "SELECT 1 -- :no\n, $1", {"yes"}},
        {"SELECT /* :no /* nested :no */ still :no */ :yes", "SELECT /* :no /* nested :no */ still :no */ $1", {"yes"}},
        {"DO $$ BEGIN x := :no; END $$; SELECT :yes", "DO $$ BEGIN x := :no; END $$; SELECT $1", {"yes"}},
        {"SELECT $fn$ :no $$ :no $fn$, :yes", "SELECT $fn$ :no $$ :no $fn$, $1", {"yes"}},
        {"SELECT a$b, :c", "SELECT a$b, $1", {"c"}},
        {"SELECT arr[1:2], :_p9", "SELECT arr[1:2], $1", {"_p9"}},
        {"SELECT :", "SELECT :", {}},
        {"SELECT 'unterminated :no", "SELECT 'unterminated :no", {}},
    };
    for (const Case& c : cases) {
        NamedSql sql(c.sql);
        EXPECT_EQ(sql.text(), c.sent) << c.sql;
        EXPECT_EQ(sql.names(), c.names) << c.sql;
        EXPECT_EQ(sql.original(), c.sql);
    }
}
