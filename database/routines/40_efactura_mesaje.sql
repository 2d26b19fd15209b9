-- SPV messages: one page of the message list into temp_lista_mesaje, the filing of a downloaded
-- message, the view that ties stored messages to the company's documents, and the reply message.

-- Fills temp_lista_mesaje with the messages of one list page (the JSON object ANAF answers), one row
-- per element of its "mesaje" array, in the array's order; the rows of any earlier page are removed
-- first. The table is a temporary one of the calling session, made at its first call: whoever
-- reads the page must do so on the session that filled it. A page without "mesaje" (ANAF's
-- "eroare" pages among them) leaves the table empty. Returns the number of rows written. A
-- malformed page is refused with SQLSTATE 22023 (invalid_parameter_value) and a message naming
-- the cause: text that is not JSON, a "\u0000" escape (which no text value can hold), nesting too
-- deep to read, a number out of range, a page that is not an object, a "mesaje" that is not an
-- array of objects.
CREATE OR REPLACE FUNCTION o_efact_umplu_msg(plistamesaje text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    vpagina jsonb;
    vnr     integer;
BEGIN
    BEGIN
        vpagina := plistamesaje::jsonb;
    EXCEPTION
        WHEN untranslatable_character THEN
            RAISE EXCEPTION 'o_efact_umplu_msg: pagina listei de mesaje contine caracterul \u0000, care nu poate fi pastrat intr-un text'
                USING ERRCODE = 'invalid_parameter_value';
        WHEN statement_too_complex OR program_limit_exceeded THEN
            RAISE EXCEPTION 'o_efact_umplu_msg: pagina listei de mesaje are o structura imbricata prea adanc pentru a fi citita'
                USING ERRCODE = 'invalid_parameter_value';
        WHEN numeric_value_out_of_range THEN
            RAISE EXCEPTION 'o_efact_umplu_msg: pagina listei de mesaje contine un numar in afara domeniului: %', SQLERRM
                USING ERRCODE = 'invalid_parameter_value';
        WHEN OTHERS THEN
            RAISE EXCEPTION 'o_efact_umplu_msg: pagina listei de mesaje nu este JSON valid: %', SQLERRM
                USING ERRCODE = 'invalid_parameter_value';
    END;
    IF vpagina IS NULL OR jsonb_typeof(vpagina) <> 'object' THEN
        RAISE EXCEPTION 'o_efact_umplu_msg: pagina listei de mesaje nu este un obiect JSON'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF vpagina ? 'mesaje' AND jsonb_typeof(vpagina -> 'mesaje') <> 'array' THEN
        RAISE EXCEPTION 'o_efact_umplu_msg: membrul "mesaje" nu este o lista'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF EXISTS (SELECT 1 FROM jsonb_array_elements(coalesce(vpagina -> 'mesaje', '[]')) m
               WHERE jsonb_typeof(m) <> 'object') THEN
        RAISE EXCEPTION 'o_efact_umplu_msg: un element al listei "mesaje" nu este un obiect JSON'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;

    -- The page belongs to this server session alone: two operators downloading at the same moment
    -- each walk their own messages. The table lasts as long as the session.
    IF to_regclass('pg_temp.temp_lista_mesaje') IS NULL THEN
        CREATE TEMPORARY TABLE temp_lista_mesaje (
            data_creare    text,
            cif            text,
            id_solicitare  text,
            detalii        text,
            tip            text,
            id             text
        );
    END IF;
    DELETE FROM pg_temp.temp_lista_mesaje;
    INSERT INTO pg_temp.temp_lista_mesaje (data_creare, cif, id_solicitare, detalii, tip, id)
    SELECT m ->> 'data_creare', m ->> 'cif', m ->> 'id_solicitare', m ->> 'detalii', m ->> 'tip', m ->> 'id'
    FROM jsonb_array_elements(coalesce(vpagina -> 'mesaje', '[]')) WITH ORDINALITY AS e(m, nr)
    ORDER BY e.nr;
    GET DIAGNOSTICS vnr = ROW_COUNT;
    RETURN vnr;
END;
$$;

-- Every stored SPV message with the key of the company document it concerns: the document whose
-- upload record (anaf_e_fact) holds the message's upload index; NULL when there is none. Should two
-- records hold one index, the latest document is taken, so each message stays one row.
CREATE OR REPLACE VIEW view_anaf_e_fact_msg_toate_extins AS
SELECT t.msg_data_creare, t.msg_id, t.msg_cif, t.msg_index_incarcare, t.msg_detalii, t.msg_tip,
       t.msg_factura_xml, t.msg_semnatura_xml, t.msg_zip,
       t.data_doc_xml, t.nr_doc_xml,
       a.data_doc AS data_doc_kesp, a.tip_doc AS tip_doc_kesp, a.nr_doc AS nr_doc_kesp
FROM anaf_e_fact_msg_toate t
LEFT JOIN LATERAL (
    SELECT f.data_doc, f.tip_doc, f.nr_doc
    FROM anaf_e_fact f
    WHERE f.index_incarcare = t.msg_index_incarcare
    ORDER BY f.data_doc DESC, f.tip_doc, f.nr_doc
    LIMIT 1) a ON true;

-- Files one downloaded SPV message.
--   1. The message is stored in anaf_e_fact_msg_toate when it is not there yet (the download may
--      have stored it already; a stored row is never overwritten).
--   2. A received or sent invoice ("FACTURA PRIMITA", "FACTURA TRIMISA") is read: its number, date,
--      type code, partner (the seller of a received invoice, the buyer of a sent one) and amounts
--      go into the stored row.
--   3. A received invoice is filed into anaf_e_fact_furn_msg; a sent invoice or an error report
--      ("ERORI FACTURA") into anaf_e_fact_msg under the company document whose upload index it
--      carries (else the document of the invoice's date and number among the uploads). Messages of
--      other kinds are only stored.
--   4. The stored row gets data_ins_kesp, the moment the message was first filed, or err_ins_kesp,
--      why it could not be filed (an unreadable invoice, no company document for an own message).
-- Calling it again for a filed message changes nothing: rows are inserted only when missing and
-- the stored row is updated only when a value differs.
CREATE OR REPLACE FUNCTION o_anaf_e_fact_msg_ins(
    pidmesaj text, pindexincarcare text, pmesaj text, pmesajdetalii text, pmesajtip text,
    pmesajsemnatura text, pmesajdata text, pmesajzip bytea)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    m        anaf_e_fact_msg_toate%ROWTYPE;
    x        record;
    vtip     text;
    verr     text;
    vpartener text;
    vdoc     record;
    vacum    timestamp := localtimestamp(0);
BEGIN
    IF nullif(trim(pidmesaj), '') IS NULL OR nullif(trim(pmesajdata), '') IS NULL THEN
        RAISE EXCEPTION 'o_anaf_e_fact_msg_ins: mesajul trebuie sa aiba id si data crearii (id "%", data "%")',
            coalesce(pidmesaj, ''), coalesce(pmesajdata, '') USING ERRCODE = 'invalid_parameter_value';
    END IF;

    INSERT INTO anaf_e_fact_msg_toate (msg_data_creare, msg_id, msg_index_incarcare, msg_detalii, msg_tip,
                                       msg_factura_xml, msg_semnatura_xml, msg_zip)
    VALUES (pmesajdata, pidmesaj, pindexincarcare, pmesajdetalii, pmesajtip, pmesaj, pmesajsemnatura, pmesajzip)
    ON CONFLICT (msg_data_creare, msg_id) DO NOTHING;

    SELECT * INTO m FROM anaf_e_fact_msg_toate
     WHERE msg_data_creare = pmesajdata AND msg_id = pidmesaj FOR UPDATE;
    vtip := upper(trim(coalesce(m.msg_tip, '')));

    IF vtip IN ('FACTURA PRIMITA', 'FACTURA TRIMISA') THEN
        x := o_e_fact_read_xml(m.msg_factura_xml);
        verr := x.err_xml;
        vpartener := CASE WHEN vtip = 'FACTURA PRIMITA' THEN x.partener_xml ELSE x.partener_cump_xml END;
    ELSE
        x := o_e_fact_read_xml(NULL);  -- all members NULL: nothing to read
    END IF;

    IF vtip = 'FACTURA PRIMITA' THEN
        INSERT INTO anaf_e_fact_furn_msg (msg_data_creare, msg_id, msg_cif, msg_index_incarcare, msg_detalii,
                                          msg_tip, msg_xml, msg_zip, data_ins_kesp, err_ins_kesp)
        VALUES (m.msg_data_creare, m.msg_id, m.msg_cif, m.msg_index_incarcare, m.msg_detalii,
                m.msg_tip, m.msg_factura_xml, m.msg_zip,
                coalesce(m.data_ins_kesp, CASE WHEN verr IS NULL THEN vacum END), verr)
        ON CONFLICT (msg_data_creare, msg_id) DO NOTHING;
    ELSIF vtip IN ('FACTURA TRIMISA', 'ERORI FACTURA') THEN
        SELECT f.data_doc, f.tip_doc, f.nr_doc INTO vdoc
          FROM anaf_e_fact f
         WHERE f.index_incarcare = m.msg_index_incarcare
            OR (x.data_doc_xml IS NOT NULL AND f.data_doc = x.data_doc_xml AND f.nr_doc = x.nr_doc_xml)
         ORDER BY (f.index_incarcare = m.msg_index_incarcare) DESC NULLS LAST, f.data_doc DESC, f.tip_doc, f.nr_doc
         LIMIT 1;
        IF FOUND THEN
            INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, mesaj, mesaj_detalii, mesaj_tip,
                                         mesaj_semnatura, mesaj_data, index_incarcare, mesaj_zip)
            VALUES (vdoc.data_doc, vdoc.tip_doc, vdoc.nr_doc, m.msg_id, m.msg_factura_xml, m.msg_detalii, m.msg_tip,
                    m.msg_semnatura_xml, m.msg_data_creare, m.msg_index_incarcare, m.msg_zip)
            ON CONFLICT (data_doc, tip_doc, nr_doc, id_mesaj) DO NOTHING;
        ELSE
            verr := coalesce(verr || '; ', '') ||
                    format('Nu exista un document incarcat cu indexul de incarcare "%s"', coalesce(m.msg_index_incarcare, ''));
        END IF;
    END IF;

    UPDATE anaf_e_fact_msg_toate t
       SET data_doc_xml            = x.data_doc_xml,
           nr_doc_xml              = x.nr_doc_xml,
           type_code_doc_xml       = x.type_code_doc_xml,
           partener_xml            = vpartener,
           val_cu_tva_mon_xml      = x.val_cu_tva_mon_xml,
           val_rotunjire_plata_xml = x.val_rotunjire_plata_xml,
           val_tva_mon_xml         = x.val_tva_mon_xml,
           val_tva_lei_xml         = x.val_tva_lei_xml,
           data_ins_kesp           = coalesce(t.data_ins_kesp, CASE WHEN verr IS NULL THEN vacum END),
           err_ins_kesp            = verr
     WHERE t.msg_data_creare = m.msg_data_creare AND t.msg_id = m.msg_id
       AND (t.data_doc_xml, t.nr_doc_xml, t.type_code_doc_xml, t.partener_xml, t.val_cu_tva_mon_xml,
            t.val_rotunjire_plata_xml, t.val_tva_mon_xml, t.val_tva_lei_xml,
            t.data_ins_kesp, t.err_ins_kesp)
           IS DISTINCT FROM
           (x.data_doc_xml, x.nr_doc_xml, x.type_code_doc_xml, vpartener, x.val_cu_tva_mon_xml::numeric(17,2),
            x.val_rotunjire_plata_xml::numeric(17,2), x.val_tva_mon_xml::numeric(17,2), x.val_tva_lei_xml::numeric(17,2),
            coalesce(t.data_ins_kesp, CASE WHEN verr IS NULL THEN vacum END), verr);
END;
$$;

-- The XML of a reply message to an invoice received through the SPV (upload standard "RASP"): the
-- upload index of the invoice and the message text, as attributes of one element.
CREATE OR REPLACE FUNCTION o_gen_xml_efact_trimite_mesaj(pindexincarcare text, pmesaj text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF nullif(trim(pindexincarcare), '') IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_efact_trimite_mesaj: indexul de incarcare al facturii lipseste'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF nullif(trim(pmesaj), '') IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_efact_trimite_mesaj: textul mesajului lipseste'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN '<?xml version="1.0" encoding="UTF-8"?>' || E'\n' ||
        xmlelement(name header,
            xmlattributes('mfp:anaf:dgti:spv:reqMesaj:v1' AS xmlns,
                          pmesaj AS message,
                          trim(pindexincarcare) AS index_incarcare))::text;
END;
$$;
