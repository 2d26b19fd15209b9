#pragma once
// A workbench against a company database of the test's own: a clone of the demo company, on the
// company connection with TLS required, dropped at the end. Error boxes are collected.

#include "platform/db/connection.h"
#include "platform/db/connection_pool.h"
#include "platform/db/sql_statement.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/error_display.h"
#include "platform/ui/grid_column.h"
#include "platform/ui/grid_roles.h"
#include "platform/ui/grid_table_view.h"
#include "company/u_dmCon.h"
#include "workbench/u_fMorlidex_Fact.h"
#include "tests/support/company_database.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace workbench_test {

using tarvokin::testsupport::pgEnv;
using tarvokin::testsupport::pgSettings;
using tarvokin::testsupport::runSql;

class WorkbenchFixture : public ::testing::Test {
protected:
    const std::string companyDb = "kesp_wb_" + std::to_string(getpid());
    std::unique_ptr<TdmCon> dm;
    std::unique_ptr<TfMorlidex_Fact> form;
    std::vector<QString> errors;

    void SetUp() override
    {
        runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "DROP DATABASE IF EXISTS " + companyDb + " WITH (FORCE)");
        runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "CREATE DATABASE " + companyDb + " TEMPLATE " + pgEnv("TARVOKIN_PG_DB_TEMPLATE"));
        dm = std::make_unique<TdmCon>(tarvokin::os::Config::parse("[database]\npassword = " + pgEnv("TARVOKIN_PG_PASSWORD") + "\n"));
        dm->conKesp.setServer("127.0.0.1");
        dm->conKesp.setPort(std::stoi(pgEnv("TARVOKIN_PG_PORT")));
        dm->conKesp.setDatabase(companyDb);
        dm->conKesp.setSslMode(tarvokin::db::SslMode::Require);
        form = std::make_unique<TfMorlidex_Fact>(*dm);
        form->ensureGridsBuilt(); // the tests reach into the grids without showing the form
        tarvokin::ui::ErrorDisplay::setSink([this](const QString &, const QString &text) { errors.push_back(text); });
    }

    void TearDown() override
    {
        tarvokin::ui::ErrorDisplay::setSink({});
        form.reset();
        dm.reset();
        tarvokin::db::ConnectionPool::instance().clear();
        try {
            runSql(pgEnv("TARVOKIN_PG_DB_SCRATCH"), "DROP DATABASE IF EXISTS " + companyDb + " WITH (FORCE)");
        } catch (const std::exception &e) {
            ADD_FAILURE() << "clean-up: " << e.what();
        }
    }

    void inCompany(const std::string &sql) { runSql(companyDb, sql); }

    // The column `v` of the first row a query of the company database gives, as text; "" when it
    // gives no row. `nrDoc`, when given, is bound to the query's parameter :n.
    std::string scalarInCompany(const std::string &sql, const std::string &nrDoc = {})
    {
        tarvokin::db::Connection company(pgSettings(companyDb));
        tarvokin::db::Query query(company, "scalar", sql);
        if (!nrDoc.empty())
            query.param("n").setString(nrDoc);
        query.open();
        return query.recordCount() ? query.asString("v") : "";
    }

    // Sets the dates as the operator would and presses "Cauta".
    void search(QDate from, QDate to)
    {
        form->cxDateEditDataIncep->setDate(from);
        form->cxDateEditDataSf->setDate(to);
        form->ButtonCauta->click();
    }
    // Every demo document lies in the last 90 days.
    void searchAll() { search(QDate::currentDate().addDays(-100), QDate::currentDate()); }

    tarvokin::ui::GridTableView *docs() const { return form->cxGrid1DBTableView1; }
    tarvokin::ui::GridTableView *messages() const { return form->cxGrid3DBTableView1; }

    // A column's texts in the order the grid shows its data rows.
    static std::vector<std::string> shown(tarvokin::ui::GridTableView *grid, tarvokin::ui::GridColumn *column)
    {
        std::vector<std::string> texts;
        QAbstractItemModel *model = grid->table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (!model->index(r, 0).data(tarvokin::ui::GroupRowRole).toBool())
                texts.push_back(model->index(r, column->index()).data().toString().toStdString());
        return texts;
    }

    // A field of every row of a query, in the query's order.
    static std::vector<std::string> column(const tarvokin::db::Query &query, const std::string &field)
    {
        std::vector<std::string> values;
        const int index = query.fieldIndex(field);
        for (int r = 0; r < query.recordCount(); ++r)
            values.push_back(query.valueAt(r, index).toString());
        return values;
    }

    // The table row of the document, -1 when not shown.
    int rowOf(const std::string &nrDoc) const
    {
        const auto numbers = shown(docs(), form->cxGrid1DBTableView1nr_doc);
        for (size_t r = 0; r < numbers.size(); ++r)
            if (numbers[r] == nrDoc)
                return static_cast<int>(r);
        return -1;
    }

    // Focuses a document as a click on its number would.
    void focus(const std::string &nrDoc)
    {
        const int row = rowOf(nrDoc);
        ASSERT_GE(row, 0) << nrDoc;
        QTableView *table = docs()->table();
        table->setCurrentIndex(table->model()->index(row, form->cxGrid1DBTableView1nr_doc->index()));
    }

    std::string currentDoc() const { return form->dsDoc.asString("nr_doc"); }
};

} // namespace workbench_test
