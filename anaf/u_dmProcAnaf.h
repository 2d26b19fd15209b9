#pragma once
// The ANAF client's data module: the queries, statements and routine components with which the
// client's operations read and write the company database, the API flag and the taxpayer-service
// address. No behaviour of its own; nothing is open when it is created. Everything runs on the
// company connection conKesp of the company data module, except dsServiciiWebAnaf (conKespGen).

#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/db/stored_proc.h"

#include <string>

class TdmCon;

class TdmProcAnaf {
public:
    explicit TdmProcAnaf(TdmCon &dmCon);

    // All rows of the application's own ANAF registration (cid, cs, cbu).
    tarvokin::db::Query dsOauth2ApiAnafKesp;
    // The oauth2_client row of pCid, editable.
    tarvokin::db::Query dsOauth2Client;
    // The upload record of one document key (pDataDoc, pTipDoc, pNrDoc), editable.
    tarvokin::db::Query dsAnaf_eFact;
    // Output `pxmltrimitemesaj`.
    tarvokin::db::StoredProc o_gen_xml_efact_trimite_mesaj;
    tarvokin::db::StoredProc o_anaf_e_fact_msg_ins;
    // Received supplier invoices created between pDataIncep and pDataSfarsit (both days
    // included), newest first, with the fields read from their XML; rows are appended through it.
    tarvokin::db::Query dsAnafEFactFurnMsg;
    // Opens with no rows; serves to append downloaded messages.
    tarvokin::db::Query dsAnafEfactMsgToate;
    // Fills what a stored message's row lacks (its XML, signature, archive or a listed column) from
    // a download of it; a row that has its XML, signature and archive is left as it is.
    tarvokin::db::SqlStatement completeMsgToate;
    // The operator's OAuth2 client for a service, as the company data module's own copy.
    tarvokin::db::Query dsOauth2Emitent;
    // Output `pxmlef`: the UBL invoice of a self-billed document.
    tarvokin::db::StoredProc o_gen_xml_efactura_furn;
    // e-Transport: the action rows (appended by the uploads), the state update and the four
    // declaration generators (output `pxmlet`).
    tarvokin::db::Query dsAnafETranspActiuni;
    tarvokin::db::SqlStatement updateEtranspActiuneStare;
    tarvokin::db::StoredProc o_gen_xml_etransp;
    tarvokin::db::StoredProc o_gen_xml_etransp_sterge;
    tarvokin::db::StoredProc o_gen_xml_etransp_confirm;
    tarvokin::db::StoredProc o_gen_xml_etransp_modif_vehicul;
    // Taxpayer information: stored answers by query date and fiscal code, and the service's
    // address in the general directory.
    tarvokin::db::Query dsAnafInfCui;
    tarvokin::db::Query dsServiciiWebAnaf;

    // The whole address GetInfAnaf posts to.
    std::string glUrlAnafContribuabili;
    // True: the operator has an OAuth2 client for "eFact", and validation, PDF conversion and
    // e-Transport use ANAF's token-authenticated API; false: its public services. Set once per run
    // by the login's completion.
    bool glUseAnafAPI = false;
};
