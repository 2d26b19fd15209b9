#pragma once
// The company data module: the three PostgreSQL connections, the login's and the company-identity
// queries, the operator's OAuth2 client query, the own-invoice XML generator, the workbench grids'
// style sheet and the login context fields. Everything is declared here; the data module has no
// behaviour of its own. Every statement after the login runs on conKesp.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/db/stored_proc.h"
#include "platform/os/config.h"
#include "platform/style/grid_style_sheet.h"

#include <string>

class TdmCon {
public:
    // Connection settings not fixed here come from the configuration's [database] section:
    // password (the `kesp` role's), company_server (the company connection's server before the
    // first login points it at a company), directory_server and directory_port (the company and
    // general directories' server).
    explicit TdmCon(const tarvokin::os::Config &config);

    tarvokin::db::Connection conKesp;
    tarvokin::db::Connection conKespMob;
    tarvokin::db::Query dsEmitent;
    tarvokin::db::Query dsAplicatieMob;
    tarvokin::db::Query dsEu;
    tarvokin::style::GridStyleSheet GridTableViewStyleSheetDevExpress;
    tarvokin::db::Query dsAplicatieMobEmitent;
    tarvokin::db::SqlStatement PgSQLInsertDocEmail;
    // Output `pxmlef`: its output() after execute().
    tarvokin::db::StoredProc o_gen_xml_efactura;
    tarvokin::db::Query dsOauth2Emitent;
    tarvokin::db::Connection conKespGen;
    tarvokin::db::Query dsDataList;

    // Login context: set by the login dialog (glEuCuiNum by the main form), never cleared.
    std::string glNumeFirma;
    std::string glUser;
    std::string glUserPass;
    std::string glDataBase;
    std::string glUserRol;
    std::string glEuPL;
    std::string glEuCuiNum;
    std::string glJasIP;
    std::string glJasProtocol;
    std::string glUserDocsPath;
};
