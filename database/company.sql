-- A company database: operators, the application's rights, the company's identity, partners and
-- documents, and what the client keeps of its exchanges with ANAF. The routines and the view that
-- read and file e-Factura messages are loaded after this file, from routines/.

-- Operators of the company ------------------------------------------------------------------------

CREATE TABLE emitent (
    emitent                       varchar(100) PRIMARY KEY,  -- the user name
    emitent_corect                varchar(100),
    este_emitent                  boolean NOT NULL DEFAULT true,
    este_operator                 boolean NOT NULL DEFAULT true,
    este_comisionar               boolean NOT NULL DEFAULT false,
    este_sofer                    boolean NOT NULL DEFAULT false,
    operator_parola               varchar(256),  -- plain or SHA-256 hex, as the directory's pw_hash_type says
    cod_casier_pos                varchar(10),
    banca_eu_default              varchar(100),
    cont_banca_eu_default         varchar(28),
    casa                          varchar(50),
    moneda                        varchar(3),
    magazie_sursa_default         varchar(5),
    magazie_dest_default          varchar(5),
    functie                       varchar(30),
    eu_punct_lucru                varchar(50),
    com_int                       varchar(25),
    loc                           varchar(25),
    nr_obiect                     varchar(20),
    ci_nume                       varchar(30),
    ci_serie                      varchar(3),
    ci_nr                         varchar(25),
    ci_data_elib                  date,
    ci_elib                       varchar(25),
    cnp                           varchar(25),
    transport_mijloc              varchar(25),
    transport_nr                  varchar(25),
    da_nu_schimbare_pl            boolean NOT NULL DEFAULT false,
    da_nu_adaugare_partener       boolean NOT NULL DEFAULT false,
    da_nu_adaugare_articol        boolean NOT NULL DEFAULT false,
    da_nu_acces_la_politica_pret  boolean NOT NULL DEFAULT false,
    da_nu_modif_data_listare      boolean NOT NULL DEFAULT false,
    da_nu_acces_limita_creditare  boolean NOT NULL DEFAULT false,
    prez_of_stoc_fact_cl          boolean NOT NULL DEFAULT false,
    prez_of_stoc_av_exp           boolean NOT NULL DEFAULT false,
    prez_of_stoc_bte              boolean NOT NULL DEFAULT false,
    prez_of_stoc_bc               boolean NOT NULL DEFAULT false,
    pret_fact_cl_cu_tva           boolean NOT NULL DEFAULT false,
    da_nu_fact_pe_calc            boolean NOT NULL DEFAULT false,
    da_nu_modif_nr_fact_pe_calc   boolean NOT NULL DEFAULT false,
    da_nu_fact_autocopy           boolean NOT NULL DEFAULT false,
    da_nu_aviz_autocopy           boolean NOT NULL DEFAULT false,
    da_nu_modif_data_livrare      boolean NOT NULL DEFAULT false,
    nr_zile_prezentare_doc        integer,
    data_ins                      date DEFAULT current_date,
    da_nu_fact_ci_rosu            boolean NOT NULL DEFAULT false,
    em_email_adr                  varchar(50),
    tel_fix                       varchar(30),
    tel_mobil                     varchar(30),
    proc_comisionar               double precision,
    em_outgoing_email_server      varchar(50),
    em_outgoing_email_port        integer,
    em_outgoing_email_secure      boolean NOT NULL DEFAULT false,
    em_outgoing_email_user        varchar(50),
    em_outgoing_email_psw         varchar(50),
    em_outlook                    boolean NOT NULL DEFAULT false,
    lang                          varchar(15),
    rol_web                       varchar(25),
    rol_win                       varchar(25),
    web_theme                     varchar(25),
    discontinued                  boolean NOT NULL DEFAULT false,
    data_export                   timestamp,
    data_import                   timestamp,
    vede_pret_stoc                boolean NOT NULL DEFAULT false,
    da_nu_generare_op             boolean NOT NULL DEFAULT false
);

-- Applications that may log into this database, and which operators may run each.
CREATE TABLE aplicatie_mob (
    aplicatie_mob varchar(100) PRIMARY KEY,
    activ         boolean NOT NULL DEFAULT true,
    obs           text
);

CREATE TABLE aplicatie_mob_emitent (
    aplicatie_mob varchar(100) NOT NULL,
    emitent       varchar(100) NOT NULL REFERENCES emitent ON UPDATE CASCADE ON DELETE CASCADE,
    rol           text,
    PRIMARY KEY (aplicatie_mob, emitent)
);

-- The company's own identity: one row ----------------------------------------------------------

CREATE TABLE eu (
    cod_cci                          varchar(20) PRIMARY KEY,  -- fiscal code, possibly with a country prefix
    atribut_fiscal                   varchar(3),
    tip_societate                    varchar(20),
    reg_comert_jud                   varchar(5),
    reg_comert_nr                    varchar(7),
    reg_comert_data                  date,
    reg_comert_jud_suc               varchar(5),
    reg_comert_nr_suc                varchar(7),
    reg_comert_data_suc              date,
    cnp_a                            varchar(13),
    eu                               varchar(100),   -- the company's name
    eu_sediu                         varchar(30),
    data_incep_activitate            date,
    trezoreria                       varchar(100),
    trezoreria_cont                  varchar(28),
    data_gen_fact                    date,
    tara                             varchar(3),     -- ISO 3166-1 alpha-2 country code
    localit                          varchar(30),
    adresa                           varchar(100),
    telefon                          varchar(50),
    fax                              varchar(50),
    email_adr                        varchar(50),
    web_adr                          varchar(50),
    nr_insp_munca                    varchar(15),
    nr_pers_hand_suta_ang            double precision,
    da_nu_modif_ore_prez             boolean NOT NULL DEFAULT false,
    da_nu_dimin_avans_cu_ret         boolean NOT NULL DEFAULT false,
    formula_calcul_co                varchar(30),
    proc_avans_co                    double precision,
    formula_calcul_avans_q           varchar(30),
    formula_calcul_penalitati        integer,
    proc_avans                       double precision,
    rotunjire_avans                  integer,
    rotunjire_lichidare              integer,
    proc_diminuare_bugetari          double precision,
    nr_autorizatie_alcool            varchar(30),
    metoda_stoc                      varchar(4),
    da_nu_scadere_stoc_in_viitor     boolean NOT NULL DEFAULT false,
    da_nu_impozit_profit             boolean NOT NULL DEFAULT false,
    da_nu_nevoi_firma                boolean NOT NULL DEFAULT false,
    da_nu_platitor_tva_in_vama       boolean NOT NULL DEFAULT false,
    proc_impozit_profit              double precision,
    proc_deductibilitate             double precision,
    prez_of_stoc_fact_cl             boolean NOT NULL DEFAULT false,
    da_nu_postcalcul                 boolean NOT NULL DEFAULT false,
    prez_of_stoc_av_exp              boolean NOT NULL DEFAULT false,
    prez_of_stoc_bte                 boolean NOT NULL DEFAULT false,
    prez_of_stoc_bc                  boolean NOT NULL DEFAULT false,
    pret_fact_cl_cu_tva              boolean NOT NULL DEFAULT false,
    pret_nir_cu_tva                  boolean NOT NULL DEFAULT false,
    pret_cmd_client_cu_tva           boolean NOT NULL DEFAULT false,
    da_nu_tva_neexigibil             boolean NOT NULL DEFAULT false,
    da_nu_list_fact_pr_ctl           boolean NOT NULL DEFAULT false,
    da_nu_list_fact_neop_stoc        boolean NOT NULL DEFAULT false,
    da_nu_bon_pe_calc                boolean NOT NULL DEFAULT false,
    da_nu_cmd_pe_extrasb             boolean NOT NULL DEFAULT false,
    da_nu_fact_pe_calc               boolean NOT NULL DEFAULT false,
    da_nu_fact_autocopy              boolean NOT NULL DEFAULT false,
    da_nu_aviz_autocopy              boolean NOT NULL DEFAULT false,
    da_nu_nir_in_mag_dest            boolean NOT NULL DEFAULT false,
    tip_contabilitate                varchar(20),
    da_nu_politica_pret_punct_lucru  boolean NOT NULL DEFAULT false,
    da_nu_nota_c_fara_restrictie     boolean NOT NULL DEFAULT false,
    da_nu_mon_cont_tip_doc           boolean NOT NULL DEFAULT false,
    data_denominare                  date,
    da_nu_balanta_pe_obiective       boolean NOT NULL DEFAULT false,
    da_nu_rezervare_stoc             boolean NOT NULL DEFAULT false,
    da_nu_contare_avz_c              boolean NOT NULL DEFAULT false,
    da_nu_contare_nirad              boolean NOT NULL DEFAULT false,
    norma                            double precision,
    data_avans                       date,
    data_lichidare                   date,
    strada                           varchar(50),
    nr_strada                        varchar(10),
    bloc                             varchar(10),
    scara                            varchar(5),
    etaj                             varchar(5),
    apt                              varchar(5),
    sector                           varchar(1),     -- Bucharest sector, 1 to 6
    cod_postal_adresa                varchar(6),
    sup_eu_denumire                  varchar(100),
    sup_eu_cui                       varchar(13),
    eu_cui                           varchar(13),
    eu_cif                           varchar(13),
    eu_reprezentant_legal            varchar(100),
    val_limita_casa_lei              double precision,
    proc_penaliz_intirziere          double precision,
    cod_forma_proprietate            double precision,
    cod_forma_organizare             double precision,
    cod_tip_societate                double precision,
    cod_caen                         varchar(6),
    cod_siruta                       double precision,
    tip_administrare_soc             varchar(50),
    capital_social                   varchar(100),
    da_nu_autoinchidere_cmd_client   boolean NOT NULL DEFAULT false,
    da_nu_autoinchidere_cmd_furn     boolean NOT NULL DEFAULT false,
    da_nu_institutie_publica         boolean NOT NULL DEFAULT false,
    casa_asig_sanatate               varchar(2),
    nr_licenta_turism                varchar(20),
    da_nu_balanta_pe_subunitati      boolean NOT NULL DEFAULT false,
    da_nu_b_casa_stoc                boolean NOT NULL DEFAULT false,
    da_nu_b_casa_articol             boolean NOT NULL DEFAULT false,
    da_nu_salarii_in_postcalcul      boolean NOT NULL DEFAULT false,
    da_nu_turism_in_comision         boolean NOT NULL DEFAULT false,
    da_nu_confirmare_comanda         boolean NOT NULL DEFAULT false,
    da_nu_micro_intreprindere        boolean NOT NULL DEFAULT false,
    da_nu_tva_nededus_cont_separat   boolean NOT NULL DEFAULT false,
    jas_ip                           text,
    jas_ip_ext                       text,
    mod_plata_tva                    varchar(20),
    gln                              varchar(13),
    reges_cod_tip_angajator          varchar(20),
    reges_cod_forma_organizare       varchar(70),
    reges_cod_forma_juridica         varchar(48),
    reges_cod_tip_societate          varchar(30),
    reges_cod_forma_proprietate      varchar(8),
    reges_cod_act_id_pf              varchar(25),
    saft_cod                         varchar(2),
    data_maximala_import_din_tina    date,
    reg_comert_nr_ord                varchar(30),
    reg_comert_nr_ord_suc            varchar(30),
    -- Beyond the identity the login reads: what an invoice needs of the company's address.
    judet                            varchar(2),     -- county code of ISO 3166-2:RO without "RO-" ("B", "CJ")
    cont_iban                        varchar(34),
    banca                            varchar(100)
);

-- Partners (suppliers of the self-billed documents) ---------------------------------------------

CREATE TABLE partener (
    partener                 varchar(100) PRIMARY KEY,  -- the partner's name, as documents name it
    cod_cci                  varchar(20),   -- fiscal code (legal person, maybe prefixed "RO") or CNP
    reg_com                  varchar(30),
    da_nu_persoana_juridica  boolean NOT NULL DEFAULT true,
    da_nu_bugetar            boolean NOT NULL DEFAULT false,
    da_nu_platitor_tva       boolean NOT NULL DEFAULT true,
    data_e_fact              date,          -- since when the partner is in e-Factura
    adr_cod_iso_tara         text NOT NULL DEFAULT 'RO',
    adr_judet                varchar(2),    -- county code without "RO-"; Romanian addresses only
    adr_localitate           text,          -- for Bucharest: "SECTOR1" to "SECTOR6"
    adr_strada               text,
    adr_cod_postal           varchar(10),
    email_adr                text,
    telefon                  text,
    cont_iban                varchar(34),
    banca                    text
);

-- Documents ---------------------------------------------------------------------------------------

CREATE TABLE doc (
    data_doc              date        NOT NULL,
    tip_doc               varchar(7)  NOT NULL,
    nr_doc                varchar(15) NOT NULL,
    tip_doc_fel           varchar(15),
    partener              varchar(100),   -- may name a partner without a partener row
    partener_punct_lucru  varchar(50),
    val_mon               double precision,  -- total with VAT, in the document's currency
    val_mon_tva           double precision,  -- VAT, in the document's currency
    val_mon_marfa         double precision,  -- total without VAT, in the document's currency
    moneda                varchar(3)  NOT NULL DEFAULT 'RON',
    curs                  double precision NOT NULL DEFAULT 1,  -- RON for one unit of the currency
    data_listare          timestamp,
    emitent               varchar(100),
    data_scadenta         date,
    obs                   text,
    PRIMARY KEY (data_doc, tip_doc, nr_doc)
);

CREATE TABLE doc_linii (
    data_doc       date        NOT NULL,
    tip_doc        varchar(7)  NOT NULL,
    nr_doc         varchar(15) NOT NULL,
    nr_linie       integer     NOT NULL,
    articol        text        NOT NULL,
    cod_articol    varchar(30),
    um             varchar(3)  NOT NULL DEFAULT 'H87',  -- UN/ECE recommendation 20 unit code
    cantitate      numeric(15,3) NOT NULL,
    pret_mon       numeric(15,4) NOT NULL,              -- net unit price in the document's currency
    cota_tva       numeric(5,2)  NOT NULL DEFAULT 19,
    categorie_tva  varchar(2)    NOT NULL DEFAULT 'S',  -- UNCL5305: S, Z, E, AE, K, G, O
    motiv_scutire  text,                                -- exemption reason, for E, AE, K, G, O
    cod_tarifar    varchar(8),     -- combined nomenclature code of the goods, for e-Transport
    greutate_kg    numeric(15,3),  -- net weight of the line in kg, for e-Transport; NULL: the
                                   -- quantity, when the unit is KGM (or TNE, in tonnes)
    PRIMARY KEY (data_doc, tip_doc, nr_doc, nr_linie),
    FOREIGN KEY (data_doc, tip_doc, nr_doc) REFERENCES doc ON UPDATE CASCADE ON DELETE CASCADE
);

-- Optional e-invoice references and buyer contact of a document (business terms of EN 16931).
CREATE TABLE doc_efact (
    data_doc                       date        NOT NULL,
    tip_doc                        varchar(7)  NOT NULL,
    nr_doc                         varchar(15) NOT NULL,
    ref_cumparator_bt10            text,
    ref_proiect_bt11               text,
    ref_contract_bt12              text,
    ref_comanda_bt13               text,
    ref_disp_vanz_bt14             text,
    ref_aviz_receptie_bt15         text,
    ref_aviz_exped_bt16            text,
    ref_cerere_of_lot_bt17         text,
    ref_id_obiect_facturat_bt18    text,
    ref_contabila_cumparator_bt19  text,
    termeni_de_plata_bt20          text,
    cump_punct_contact_bt56        text,
    cump_tel_contact_bt57          text,
    cump_email_contact_bt58        text,
    ref_fact_ant_bt25              text,
    ref_fact_ant_bt26              date,
    PRIMARY KEY (data_doc, tip_doc, nr_doc),
    FOREIGN KEY (data_doc, tip_doc, nr_doc) REFERENCES doc ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE doc_email (
    data_doc   date        NOT NULL,
    tip_doc    varchar(7)  NOT NULL,
    nr_doc     varchar(15) NOT NULL,
    emitent    varchar(100) NOT NULL,
    email_adr  text        NOT NULL,
    trimis_la  timestamp   NOT NULL DEFAULT localtimestamp,
    PRIMARY KEY (data_doc, tip_doc, nr_doc, email_adr, trimis_la)
);

CREATE TABLE data_list (
    data_incep        date,
    data_sf           date,
    data_incep_f      date,
    data_sf_f         date,
    data_incep_bal    date,
    data_sf_bal       date,
    moneda_raportare  varchar(3),
    curs_raportare    double precision
);

-- e-Factura: the upload record of a document, and the SPV messages ----------------------------

-- One row per document key: the last recorded upload and the state ANAF last reported for it.
-- Upload records outlive documents, so there is no reference to doc.
CREATE TABLE anaf_e_fact (
    data_doc         date        NOT NULL,
    tip_doc          varchar(7)  NOT NULL,
    nr_doc           varchar(15) NOT NULL,
    data_incarcare   text,       -- ANAF's dateResponse (yyyyMMddHHmm), as given
    index_incarcare  text,       -- NULL: the document has no upload index
    err_incarcare    text,
    stare            text,
    data_stare       timestamp,
    PRIMARY KEY (data_doc, tip_doc, nr_doc)
);

-- Every message downloaded from the SPV, as received. A message is stored once: a second download
-- of the same (creation moment, id) is refused by the key.
CREATE TABLE anaf_e_fact_msg_toate (
    msg_data_creare          text NOT NULL,   -- yyyyMMddHHmm, as ANAF writes it
    msg_id                   text NOT NULL,
    msg_cif                  text,
    msg_index_incarcare      text,
    msg_detalii              text,
    msg_tip                  text,
    msg_factura_xml          text,
    msg_semnatura_xml        text,
    msg_zip                  bytea,
    data_ins_kesp            timestamp,
    err_ins_kesp             text,
    -- Read from msg_factura_xml when the message is filed.
    data_doc_xml             date,
    nr_doc_xml               text,
    type_code_doc_xml        text,
    partener_xml             text,
    val_cu_tva_mon_xml       numeric(17,2),
    val_rotunjire_plata_xml  numeric(17,2),
    val_tva_mon_xml          numeric(17,2),
    val_tva_lei_xml          numeric(17,2),
    PRIMARY KEY (msg_data_creare, msg_id)
);

-- Received supplier invoices, filed from anaf_e_fact_msg_toate.
CREATE TABLE anaf_e_fact_furn_msg (
    msg_data_creare      text NOT NULL,
    msg_id               text NOT NULL,
    msg_cif              text,
    msg_index_incarcare  text,
    msg_detalii          text,
    msg_tip              text,
    msg_xml              text,
    msg_zip              bytea,
    data_ins_kesp        timestamp,
    err_ins_kesp         text,
    PRIMARY KEY (msg_data_creare, msg_id)
);

-- Messages about the company's own uploads, filed by document.
CREATE TABLE anaf_e_fact_msg (
    data_doc         date        NOT NULL,
    tip_doc          varchar(7)  NOT NULL,
    nr_doc           varchar(15) NOT NULL,
    id_mesaj         text        NOT NULL,
    mesaj            text,
    mesaj_detalii    text,
    mesaj_tip        text,
    mesaj_semnatura  text,
    mesaj_data       text,
    index_incarcare  text,
    mesaj_zip        bytea,
    PRIMARY KEY (data_doc, tip_doc, nr_doc, id_mesaj)
);

-- temp_lista_mesaje, one page of the SPV list while a download walks it, is a temporary table of
-- each server session, made by o_efact_umplu_msg: one operator's page never replaces another's.

-- e-Transport: one action row per upload.
CREATE TABLE anaf_e_transp_actiuni (
    data_doc            date        NOT NULL,
    tip_doc             varchar(7)  NOT NULL,
    nr_doc              varchar(15) NOT NULL,
    scv                 integer     NOT NULL,
    cand                timestamp   NOT NULL DEFAULT localtimestamp,
    actiune             varchar(37) NOT NULL,
    err_incarcare       text,
    data_incarcare      timestamp,
    index_incarcare     text,
    uit                 text,
    xml_e_transp        text,
    err_stare           text,
    data_stare          timestamp,
    stare               varchar(37),
    nr_auto             text,
    nr_remorca_1        text,
    nr_remorca_2        text,
    data_modif_vehicul  timestamp,
    obs_modif_vehicul   varchar(200),
    PRIMARY KEY (data_doc, tip_doc, nr_doc, scv, cand)
);

-- Taxpayer information answers, one per fiscal code and query date.
CREATE TABLE anaf_inf_cui (
    data_interogare  date NOT NULL,
    cui              text NOT NULL,
    raspuns_anaf     text,
    PRIMARY KEY (data_interogare, cui)
);

-- OAuth2 and certificates -------------------------------------------------------------------------

-- Tokens are filled outside the program, and renewed by its token operations.
CREATE TABLE oauth2_client (
    cid      text PRIMARY KEY,  -- client identifier
    cs       text,              -- client secret
    at       text,              -- access token
    rt       text,              -- refresh token
    emitent  text,
    obs      text
);

-- Which client serves an operator for a service ("eFact", "eTransp"). No reference to
-- oauth2_client: a mapping may name a client that is not (yet) there.
CREATE TABLE oauth2_client_serviciu_em (
    emitent   text NOT NULL,
    serviciu  text NOT NULL,
    cid       text NOT NULL,
    PRIMARY KEY (emitent, serviciu, cid)
);

-- The system's own ANAF application registration.
CREATE TABLE oauth2_api_anaf_kesp (
    cid  text,
    cs   text,
    cbu  text   -- the OAuth2 callback receiver's address
);

-- Client certificates the program may present; a serial number listed twice is ambiguous and
-- passed over by the program, so it is not unique here.
CREATE TABLE digital_certif (
    id         serial PRIMARY KEY,
    serial_no  varchar(100) NOT NULL,  -- hexadecimal, as the certificate store reports it
    descriere  text,
    emitent    text
);
