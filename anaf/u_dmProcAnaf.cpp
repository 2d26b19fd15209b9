#include "anaf/u_dmProcAnaf.h"

#include "platform/db/field_list.h"
#include "company/u_dmCon.h"

using namespace tarvokin;

namespace {

db::Query declared(db::Connection &connection, const char *name, const char *sql, const char *fields)
{
    return db::Query(connection, name, sql, db::parseFieldList(fields));
}

// Declares the kinds of a component's parameters, which are then sent typed even while null.
template <typename Component>
void kinds(Component &component, std::initializer_list<std::pair<const char *, db::FieldKind>> list)
{
    for (const auto &[name, kind] : list)
        component.param(name).setKind(kind);
}

constexpr auto LongText = db::FieldKind::LongText;
constexpr auto DateKind = db::FieldKind::Date;
constexpr auto DateTimeKind = db::FieldKind::DateTime;
constexpr auto Integer = db::FieldKind::Integer;
constexpr auto Bytes = db::FieldKind::Bytes;

} // namespace

TdmProcAnaf::TdmProcAnaf(TdmCon &dmCon)
    : dsOauth2ApiAnafKesp(declared(dmCon.conKesp, "dsOauth2ApiAnafKesp", "select cid, cs, cbu from oauth2_api_anaf_kesp",
                                   "cid, cs, cbu: long text")),
      dsOauth2Client(declared(dmCon.conKesp, "dsOauth2Client", "select * from oauth2_client where cid = :pCid",
                              "cid: long text, required; cs, at, rt, emitent, obs: long text")),
      dsAnaf_eFact(declared(dmCon.conKesp, "dsAnaf_eFact",
                            "select * from anaf_e_fact where data_doc = :pDataDoc and tip_doc = :pTipDoc"
                            " and nr_doc = :pNrDoc",
                            "data_doc: date, required; tip_doc: text(7), required; nr_doc: text(15), required;"
                            "data_incarcare, index_incarcare, err_incarcare, stare: long text; data_stare: date-time")),
      o_gen_xml_efact_trimite_mesaj(dmCon.conKesp, "o_gen_xml_efact_trimite_mesaj",
                                    "SELECT o_gen_xml_efact_trimite_mesaj(:pindexincarcare, :pmesaj)"),
      o_anaf_e_fact_msg_ins(dmCon.conKesp, "o_anaf_e_fact_msg_ins",
                            "SELECT * FROM o_anaf_e_fact_msg_ins(:pidmesaj, :pindexincarcare, :pmesaj, :pmesajdetalii,"
                            " :pmesajtip, :pmesajsemnatura, :pmesajdata, :pmesajzip)"),
      dsAnafEFactFurnMsg(declared(
          dmCon.conKesp, "dsAnafEFactFurnMsg",
          "select (o_e_fact_read_xml(msg_xml)).err_xml, (o_e_fact_read_xml(msg_xml)).data_doc_xml,"
          " (o_e_fact_read_xml(msg_xml)).tip_doc_xml, (o_e_fact_read_xml(msg_xml)).nr_doc_xml,"
          " (o_e_fact_read_xml(msg_xml)).partener_xml,"
          " cast(to_timestamp(anaf_e_fact_furn_msg.msg_data_creare, 'YYYYMMDDHH24MI') as timestamp without time zone)"
          " as msg_data_creare_d,"
          " anaf_e_fact_furn_msg.*"
          " from anaf_e_fact_furn_msg"
          " where cast(cast(to_timestamp(msg_data_creare, 'YYYYMMDDHH24MI') as timestamp without time zone) as date)"
          " between :pDataIncep and :pDataSfarsit"
          " order by msg_data_creare desc",
          "err_xml: long text, read-only; data_doc_xml: date, read-only;"
          "tip_doc_xml, nr_doc_xml, partener_xml: long text, read-only;"
          "msg_data_creare, msg_id: long text, required;"
          "msg_cif, msg_index_incarcare, msg_detalii, msg_tip, msg_xml: long text; msg_zip: bytes;"
          "data_ins_kesp: date-time; err_ins_kesp: long text; msg_data_creare_d: date-time, read-only")),
      dsAnafEfactMsgToate(declared(dmCon.conKesp, "dsAnafEfactMsgToate", "select * from anaf_e_fact_msg_toate where false",
                                   "msg_data_creare, msg_id: long text, required;"
                                   "msg_cif, msg_index_incarcare, msg_detalii, msg_tip, msg_factura_xml,"
                                   "msg_semnatura_xml: long text; msg_zip: bytes; data_ins_kesp: date-time;"
                                   "err_ins_kesp: long text")),
      completeMsgToate(dmCon.conKesp, "completeMsgToate",
                       "update anaf_e_fact_msg_toate set msg_factura_xml = coalesce(msg_factura_xml, :pmesaj),"
                       " msg_semnatura_xml = coalesce(msg_semnatura_xml, :pmesajsemnatura),"
                       " msg_zip = coalesce(msg_zip, :pmesajzip), msg_cif = coalesce(msg_cif, :pmesajcif),"
                       " msg_index_incarcare = coalesce(msg_index_incarcare, :pindexincarcare),"
                       " msg_detalii = coalesce(msg_detalii, :pmesajdetalii), msg_tip = coalesce(msg_tip, :pmesajtip)"
                       " where msg_data_creare = :pmesajdata and msg_id = :pidmesaj"
                       " and (msg_factura_xml is null or msg_semnatura_xml is null or msg_zip is null)"),
      dsOauth2Emitent(declared(dmCon.conKesp, "dsOauth2Emitent", dmCon.dsOauth2Emitent.sql().c_str(),
                               "cid: long text, required; cs, at, rt: long text, read-only")),
      o_gen_xml_efactura_furn(dmCon.conKesp, "o_gen_xml_efactura_furn",
                              "SELECT o_gen_xml_efactura_furn(:pdatadoc, :ptipdoc, :pnrdoc)"),
      dsAnafETranspActiuni(declared(dmCon.conKesp, "dsAnafETranspActiuni", "select * from anaf_e_transp_actiuni",
                                    "data_doc: date, required; tip_doc: text(7), required; nr_doc: text(15), required;"
                                    "cand: date-time; actiune: text(37), required; err_incarcare: long text;"
                                    "data_incarcare: date-time; index_incarcare, uit, xml_e_transp, err_stare: long text;"
                                    "data_stare: date-time; stare: text(37); scv: integer, required;"
                                    "nr_auto, nr_remorca_1, nr_remorca_2: long text; data_modif_vehicul: date-time;"
                                    "obs_modif_vehicul: text(200)")),
      updateEtranspActiuneStare(dmCon.conKesp, "updateEtranspActiuneStare",
                                "update anaf_e_transp_actiuni set err_stare = :pErrStare, data_stare = :pDataStare,"
                                " stare = :pStare where data_doc = :pDataDoc and tip_doc = :pTipDoc and nr_doc = :pNrDoc"
                                " and scv = :pScv and cand = :pCand"),
      o_gen_xml_etransp(dmCon.conKesp, "o_gen_xml_etransp", "SELECT o_gen_xml_etransp(:pdatadoc, :ptipdoc, :pnrdoc, :pscv)"),
      o_gen_xml_etransp_sterge(dmCon.conKesp, "o_gen_xml_etransp_sterge",
                               "SELECT o_gen_xml_etransp_sterge(:pdatadoc, :ptipdoc, :pnrdoc, :pscv)"),
      o_gen_xml_etransp_confirm(dmCon.conKesp, "o_gen_xml_etransp_confirm",
                                "SELECT o_gen_xml_etransp_confirm(:pdatadoc, :ptipdoc, :pnrdoc, :pscv)"),
      o_gen_xml_etransp_modif_vehicul(dmCon.conKesp, "o_gen_xml_etransp_modif_vehicul",
                                      "SELECT o_gen_xml_etransp_modif_vehicul(:puit, :pdatamodificare, :pnrvehicul,"
                                      " :pnrremorca1, :pnrremorca2, :pobservatii, :pdeclpostavarie)"),
      dsAnafInfCui(declared(dmCon.conKesp, "dsAnafInfCui",
                            "select * from anaf_inf_cui where data_interogare = :pDataInterogare and cui = :pCui",
                            "data_interogare: date, required; cui: long text, required; raspuns_anaf: long text")),
      dsServiciiWebAnaf(declared(dmCon.conKespGen, "dsServiciiWebAnaf",
                                 "select * from servicii_web_anaf where serviciu_web = 'contribuabili'",
                                 "serviciu_web: text(100), required; base_url_serviciu_web: long text"))
{
    dsOauth2Client.setUpdateTable("oauth2_client");
    dsOauth2Client.setKeyFields({"cid"});
    dsAnaf_eFact.setUpdateTable("anaf_e_fact");
    dsAnaf_eFact.setKeyFields({"data_doc", "tip_doc", "nr_doc"});
    dsAnafEFactFurnMsg.setUpdateTable("anaf_e_fact_furn_msg");
    dsAnafEFactFurnMsg.setKeyFields({"msg_data_creare", "msg_id"});
    dsAnafEfactMsgToate.setUpdateTable("anaf_e_fact_msg_toate");
    dsAnafEfactMsgToate.setKeyFields({"msg_data_creare", "msg_id"});
    // A stored message is not read back: its texts and archive would arrive beside those sent.
    dsAnafEFactFurnMsg.setRefreshAfterInsert(false);
    dsAnafEfactMsgToate.setRefreshAfterInsert(false);
    dsAnafETranspActiuni.setUpdateTable("anaf_e_transp_actiuni");
    dsAnafETranspActiuni.setKeyFields({"data_doc", "tip_doc", "nr_doc", "scv", "cand"});

    kinds(dsOauth2Client, {{"pCid", LongText}});
    kinds(o_gen_xml_efact_trimite_mesaj, {{"pindexincarcare", LongText}, {"pmesaj", LongText}});
    kinds(o_anaf_e_fact_msg_ins,
          {{"pidmesaj", LongText}, {"pindexincarcare", LongText}, {"pmesaj", LongText}, {"pmesajdetalii", LongText},
           {"pmesajtip", LongText}, {"pmesajsemnatura", LongText}, {"pmesajdata", LongText}, {"pmesajzip", Bytes}});
    kinds(completeMsgToate,
          {{"pmesaj", LongText}, {"pmesajsemnatura", LongText}, {"pmesajzip", Bytes}, {"pmesajcif", LongText},
           {"pindexincarcare", LongText}, {"pmesajdetalii", LongText}, {"pmesajtip", LongText},
           {"pmesajdata", LongText}, {"pidmesaj", LongText}});
    kinds(dsAnafEFactFurnMsg, {{"pDataIncep", DateKind}, {"pDataSfarsit", DateKind}});
    kinds(dsOauth2Emitent, {{"pEmitent", LongText}, {"pServiciu", LongText}});
    kinds(o_gen_xml_efactura_furn, {{"pdatadoc", DateKind}, {"ptipdoc", LongText}, {"pnrdoc", LongText}});
    kinds(updateEtranspActiuneStare,
          {{"pErrStare", LongText}, {"pDataStare", DateTimeKind}, {"pStare", LongText}, {"pDataDoc", DateTimeKind},
           {"pTipDoc", LongText}, {"pNrDoc", LongText}, {"pCand", DateTimeKind}});
    for (db::StoredProc *generator : {&o_gen_xml_etransp, &o_gen_xml_etransp_sterge, &o_gen_xml_etransp_confirm})
        kinds(*generator, {{"pdatadoc", DateKind}, {"ptipdoc", LongText}, {"pnrdoc", LongText}, {"pscv", Integer}});
    kinds(o_gen_xml_etransp_modif_vehicul,
          {{"puit", LongText}, {"pdatamodificare", DateTimeKind}, {"pnrvehicul", LongText}, {"pnrremorca1", LongText},
           {"pnrremorca2", LongText}, {"pobservatii", LongText}, {"pdeclpostavarie", LongText}});
    kinds(dsAnafInfCui, {{"pDataInterogare", DateKind}, {"pCui", LongText}});
}
