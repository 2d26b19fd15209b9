#include "company/u_dmCon.h"

#include "platform/db/field_list.h"

using namespace tarvokin;

namespace {

constexpr const char *kRole = "kesp";

db::ConnectionSettings connectionTo(const os::Config &config, std::string server, int port, std::string database,
                                    db::SslMode sslMode, bool pooling)
{
    db::ConnectionSettings s;
    s.server = std::move(server);
    s.port = port;
    s.database = std::move(database);
    s.user = kRole;
    s.password = config.value("database", "password");
    s.sslMode = sslMode;
    s.connectTimeout = std::chrono::seconds{15};
    s.applicationName = "Tarvokin";
    s.pooling = pooling;
    s.disconnectedMode = true;
    return s;
}

db::Query declared(db::Connection &connection, const char *name, const char *sql, const char *fields)
{
    return db::Query(connection, name, sql, db::parseFieldList(fields));
}

style::GridStyleSheet devExpressStyleSheet()
{
    const QColor black(Qt::black), white(Qt::white), navy(0x00, 0x00, 0x80);
    style::GridStyleSheet s;
    s.caption = "DevExpress";
    // MS Sans Serif at 11 pixels; Liberation Sans stands in for it here.
    s.fontFamily = "Liberation Sans";
    s.fontPixelHeight = 11;
    s.background = {QColor(0xFF, 0xFB, 0xF0), {}, false};
    s.content = {QColor(0xD9, 0xEA, 0xF7), black, false};
    s.evenRows = {QColor(0xD9, 0xEA, 0xF7), black, false};
    s.oddRows = {QColor(0xEA, 0xF3, 0xFB), black, false};
    s.filterBox = {QColor(0xFF, 0xFF, 0xE1), black, false};
    s.incrementalSearch = {QColor(0xFE, 0xD5, 0x47), black, false};
    s.footer = {QColor(0xFF, 0xFF, 0xE1), navy, true};
    s.groupRows = {QColor(0xF1, 0xEF, 0xE2), {}, false};
    s.groupByBox = {QColor(0xFE, 0xD5, 0x47), black, false};
    s.header = {QColor(0x31, 0x6A, 0xC5), white, true};
    s.inactiveSelection = {QColor(0xA4, 0xC4, 0xEB), {}, false};
    s.rowIndicator = {QColor(0xA4, 0xC4, 0xEB), {}, false};
    s.preview = {QColor(0xFF, 0xFF, 0xE1), navy, true};
    s.selection = {QColor(0x31, 0x6A, 0xC5), white, false};
    return s;
}

} // namespace

TdmCon::TdmCon(const os::Config &config)
    : conKesp(connectionTo(config, config.value("database", "company_server", "localhost"), 5432, "kesp1",
                           db::SslMode::Require, true)),
      conKespMob(connectionTo(config, config.value("database", "directory_server", "localhost"),
                              config.intValue("database", "directory_port", 5432), "kesp_mob", db::SslMode::Require,
                              false)),
      dsEmitent(declared(conKesp, "dsEmitent", "select * from emitent where emitent = :pEmitent and operator_parola = :pP",
                         "emitent, emitent_corect: text(100); este_emitent, este_operator, este_comisionar, este_sofer: Boolean;"
                         "operator_parola: text(256); cod_casier_pos: text(10); banca_eu_default: text(100);"
                         "cont_banca_eu_default: text(28); casa: text(50); moneda: text(3);"
                         "magazie_sursa_default, magazie_dest_default: text(5); functie: text(30); eu_punct_lucru: text(50);"
                         "com_int, loc: text(25); nr_obiect: text(20); ci_nume: text(30); ci_serie: text(3); ci_nr: text(25);"
                         "ci_data_elib: date; ci_elib, cnp, transport_mijloc, transport_nr: text(25);"
                         "da_nu_schimbare_pl, da_nu_adaugare_partener, da_nu_adaugare_articol, da_nu_acces_la_politica_pret,"
                         "da_nu_modif_data_listare, da_nu_acces_limita_creditare, prez_of_stoc_fact_cl, prez_of_stoc_av_exp,"
                         "prez_of_stoc_bte, prez_of_stoc_bc, pret_fact_cl_cu_tva, da_nu_fact_pe_calc,"
                         "da_nu_modif_nr_fact_pe_calc, da_nu_fact_autocopy, da_nu_aviz_autocopy, da_nu_modif_data_livrare: Boolean;"
                         "nr_zile_prezentare_doc: integer; data_ins: date; da_nu_fact_ci_rosu: Boolean; em_email_adr: text(50);"
                         "tel_fix, tel_mobil: text(30); proc_comisionar: float; em_outgoing_email_server: text(50);"
                         "em_outgoing_email_port: integer; em_outgoing_email_secure: Boolean;"
                         "em_outgoing_email_user, em_outgoing_email_psw: text(50); em_outlook: Boolean; lang: text(15);"
                         "rol_web, rol_win, web_theme: text(25); discontinued: Boolean; data_export, data_import: date-time;"
                         "vede_pret_stoc, da_nu_generare_op: Boolean")),
      dsAplicatieMob(declared(conKesp, "dsAplicatieMob",
                              "select * from aplicatie_mob where lower(aplicatie_mob) = lower(:pAplicatieMob) and activ",
                              "aplicatie_mob: text(100); activ: Boolean; obs: long text")),
      dsEu(declared(conKesp, "dsEu", "select eu.*, REGEXP_REPLACE(cod_cci,'[^0-9]','','g') as cod_cci_num from eu",
                    "cod_cci: text(20); atribut_fiscal: text(3); tip_societate: text(20); reg_comert_jud: text(5);"
                    "reg_comert_nr: text(7); reg_comert_data: date; reg_comert_jud_suc: text(5); reg_comert_nr_suc: text(7);"
                    "reg_comert_data_suc: date; cnp_a: text(13); eu: text(100); eu_sediu: text(30);"
                    "data_incep_activitate: date; trezoreria: text(100); trezoreria_cont: text(28); data_gen_fact: date;"
                    "tara: text(3); localit: text(30); adresa: text(100); telefon, fax, email_adr, web_adr: text(50);"
                    "nr_insp_munca: text(15); nr_pers_hand_suta_ang: float; da_nu_modif_ore_prez, da_nu_dimin_avans_cu_ret: Boolean;"
                    "formula_calcul_co: text(30); proc_avans_co: float; formula_calcul_avans_q: text(30);"
                    "formula_calcul_penalitati: integer; proc_avans: float; rotunjire_avans, rotunjire_lichidare: integer;"
                    "proc_diminuare_bugetari: float; nr_autorizatie_alcool: text(30); metoda_stoc: text(4);"
                    "da_nu_scadere_stoc_in_viitor, da_nu_impozit_profit, da_nu_nevoi_firma, da_nu_platitor_tva_in_vama: Boolean;"
                    "proc_impozit_profit, proc_deductibilitate: float;"
                    "prez_of_stoc_fact_cl, da_nu_postcalcul, prez_of_stoc_av_exp, prez_of_stoc_bte, prez_of_stoc_bc,"
                    "pret_fact_cl_cu_tva, pret_nir_cu_tva, pret_cmd_client_cu_tva, da_nu_tva_neexigibil, da_nu_list_fact_pr_ctl,"
                    "da_nu_list_fact_neop_stoc, da_nu_bon_pe_calc, da_nu_cmd_pe_extrasb, da_nu_fact_pe_calc, da_nu_fact_autocopy,"
                    "da_nu_aviz_autocopy, da_nu_nir_in_mag_dest: Boolean; tip_contabilitate: text(20);"
                    "da_nu_politica_pret_punct_lucru, da_nu_nota_c_fara_restrictie, da_nu_mon_cont_tip_doc: Boolean;"
                    "data_denominare: date;"
                    "da_nu_balanta_pe_obiective, da_nu_rezervare_stoc, da_nu_contare_avz_c, da_nu_contare_nirad: Boolean;"
                    "norma: float; data_avans, data_lichidare: date; strada: text(50); nr_strada, bloc: text(10);"
                    "scara, etaj, apt: text(5); sector: text(1); cod_postal_adresa: text(6); sup_eu_denumire: text(100);"
                    "sup_eu_cui, eu_cui, eu_cif: text(13); eu_reprezentant_legal: text(100);"
                    "val_limita_casa_lei, proc_penaliz_intirziere, cod_forma_proprietate, cod_forma_organizare,"
                    "cod_tip_societate: float; cod_caen: text(6); cod_siruta: float; tip_administrare_soc: text(50);"
                    "capital_social: text(100);"
                    "da_nu_autoinchidere_cmd_client, da_nu_autoinchidere_cmd_furn, da_nu_institutie_publica: Boolean;"
                    "casa_asig_sanatate: text(2); nr_licenta_turism: text(20);"
                    "da_nu_balanta_pe_subunitati, da_nu_b_casa_stoc, da_nu_b_casa_articol, da_nu_salarii_in_postcalcul,"
                    "da_nu_turism_in_comision, da_nu_confirmare_comanda, da_nu_micro_intreprindere,"
                    "da_nu_tva_nededus_cont_separat: Boolean; jas_ip, jas_ip_ext: long text; mod_plata_tva: text(20);"
                    "gln: text(13); reges_cod_tip_angajator: text(20); reges_cod_forma_organizare: text(70);"
                    "reges_cod_forma_juridica: text(48); reges_cod_tip_societate: text(30); reges_cod_forma_proprietate: text(8);"
                    "reges_cod_act_id_pf: text(25); saft_cod: text(2); data_maximala_import_din_tina: date;"
                    "reg_comert_nr_ord, reg_comert_nr_ord_suc: text(30); cod_cci_num: long text, read-only")),
      GridTableViewStyleSheetDevExpress(devExpressStyleSheet()),
      dsAplicatieMobEmitent(declared(conKesp, "dsAplicatieMobEmitent",
                                     "select * from aplicatie_mob_emitent where emitent = :pEmitent"
                                     " and lower(aplicatie_mob) = lower(:pAplicatieMob)",
                                     "aplicatie_mob, emitent: text(100); rol: long text")),
      PgSQLInsertDocEmail(conKesp, "PgSQLInsertDocEmail",
                          "insert into doc_email (data_doc, tip_doc, nr_doc, emitent, email_adr)"
                          " values (:pDataDoc, :pTipDoc, :pNrDoc, :pEmitent, :pEmailAdr)"),
      o_gen_xml_efactura(conKesp, "o_gen_xml_efactura", "SELECT o_gen_xml_efactura(:pdatadoc, :ptipdoc, :pnrdoc)"),
      dsOauth2Emitent(declared(conKesp, "dsOauth2Emitent",
                               "select oauth2_client_serviciu_em.cid, oauth2_client.cs, oauth2_client.at, oauth2_client.rt"
                               " from oauth2_client_serviciu_em left outer join oauth2_client"
                               " on oauth2_client_serviciu_em.cid = oauth2_client.cid"
                               " where oauth2_client_serviciu_em.emitent = :pEmitent"
                               " and oauth2_client_serviciu_em.serviciu = :pServiciu"
                               " order by oauth2_client_serviciu_em.cid limit 1",
                               "cid: long text; cs, at, rt: long text, read-only")),
      conKespGen(connectionTo(config, config.value("database", "directory_server", "localhost"),
                              config.intValue("database", "directory_port", 5432), "kesp_gen", db::SslMode::Prefer,
                              false)),
      dsDataList(declared(conKesp, "dsDataList", "select * from data_list",
                          "data_incep, data_sf, data_incep_f, data_sf_f, data_incep_bal, data_sf_bal: date;"
                          "moneda_raportare: text(3); curs_raportare: float"))
{
    dsEmitent.param("pEmitent").setKind(db::FieldKind::LongText);
    dsEmitent.param("pP").setKind(db::FieldKind::LongText);
    dsAplicatieMob.param("pAplicatieMob").setKind(db::FieldKind::LongText);
    dsAplicatieMobEmitent.param("pEmitent").setKind(db::FieldKind::LongText);
    dsAplicatieMobEmitent.param("pAplicatieMob").setKind(db::FieldKind::LongText);
    dsOauth2Emitent.param("pEmitent").setKind(db::FieldKind::LongText);
    dsOauth2Emitent.param("pServiciu").setKind(db::FieldKind::LongText);
    o_gen_xml_efactura.param("pdatadoc").setKind(db::FieldKind::Date);
    o_gen_xml_efactura.param("ptipdoc").setKind(db::FieldKind::LongText);
    o_gen_xml_efactura.param("pnrdoc").setKind(db::FieldKind::LongText);
}
