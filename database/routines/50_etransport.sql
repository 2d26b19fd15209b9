-- e-Transport declarations (ANAF schema mfp:anaf:dgti:eTransport:declaratie:v2) of a document's
-- goods: notification or its correction, deletion, confirmation, and change of vehicle.
--
-- The documents are purchases: the goods travel from the partner's address to the company's, in
-- the vehicle of the operator who issued the document (emitent.transport_nr), the company
-- organising the transport. pscv numbers the transports of one document; it completes the
-- declarant's reference, "<document number>/<pscv>". The goods are the document's lines that
-- carry a tariff code (lines without one, services, are not transported).

-- County code of the e-Transport schema for a county of ISO 3166-2:RO ("CJ" -> "12", "B" -> "40").
CREATE OR REPLACE FUNCTION o_etransp_cod_judet(pjudet text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE upper(trim(pjudet))
        WHEN 'AB' THEN '1'  WHEN 'AR' THEN '2'  WHEN 'AG' THEN '3'  WHEN 'BC' THEN '4'  WHEN 'BH' THEN '5'
        WHEN 'BN' THEN '6'  WHEN 'BT' THEN '7'  WHEN 'BV' THEN '8'  WHEN 'BR' THEN '9'  WHEN 'BZ' THEN '10'
        WHEN 'CS' THEN '11' WHEN 'CJ' THEN '12' WHEN 'CT' THEN '13' WHEN 'CV' THEN '14' WHEN 'DB' THEN '15'
        WHEN 'DJ' THEN '16' WHEN 'GL' THEN '17' WHEN 'GJ' THEN '18' WHEN 'HR' THEN '19' WHEN 'HD' THEN '20'
        WHEN 'IL' THEN '21' WHEN 'IS' THEN '22' WHEN 'IF' THEN '23' WHEN 'MM' THEN '24' WHEN 'MH' THEN '25'
        WHEN 'MS' THEN '26' WHEN 'NT' THEN '27' WHEN 'OT' THEN '28' WHEN 'PH' THEN '29' WHEN 'SM' THEN '30'
        WHEN 'SJ' THEN '31' WHEN 'SB' THEN '32' WHEN 'SV' THEN '33' WHEN 'TR' THEN '34' WHEN 'TM' THEN '35'
        WHEN 'TL' THEN '36' WHEN 'VS' THEN '37' WHEN 'VL' THEN '38' WHEN 'VN' THEN '39' WHEN 'B'  THEN '40'
        WHEN 'CL' THEN '51' WHEN 'GR' THEN '52' END
$$;

-- A registration number as the schema wants it: upper case, without blanks or dashes.
CREATE OR REPLACE FUNCTION o_etransp_nr_auto(pnr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT nullif(upper(regexp_replace(coalesce(pnr, ''), '[\s-]', '', 'g')), '')
$$;

-- The company's fiscal code as declarant (without the "RO" prefix).
CREATE OR REPLACE FUNCTION o_etransp_cod_declarant() RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    vcod text;
BEGIN
    SELECT o_efact_cod_legal(coalesce(nullif(trim(eu_cui), ''), cod_cci), tara) INTO vcod
      FROM eu ORDER BY cod_cci LIMIT 1;
    IF vcod IS NULL THEN
        RAISE EXCEPTION 'e-Transport: codul fiscal al firmei (tabela eu) lipseste' USING ERRCODE = 'no_data_found';
    END IF;
    RETURN vcod;
END;
$$;

-- The UIT in force for a transport of a document: the one of its latest accepted notification,
-- correction, confirmation or vehicle change; NULL when there is none or the latest accepted
-- action deleted the notification.
CREATE OR REPLACE FUNCTION o_etransp_uit(pdatadoc date, ptipdoc text, pnrdoc text, pscv integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN a.actiune = 'stergere' THEN NULL ELSE nullif(trim(a.uit), '') END
    FROM anaf_e_transp_actiuni a
    WHERE a.data_doc = pdatadoc AND a.tip_doc = ptipdoc AND a.nr_doc = pnrdoc AND a.scv = pscv
      AND a.actiune IN ('notificare', 'corectie', 'confirmare', 'modifVehicul', 'stergere')
    ORDER BY a.cand DESC
    LIMIT 1
$$;

CREATE OR REPLACE FUNCTION o_etransp_uit_cerut(pdatadoc date, ptipdoc text, pnrdoc text, pscv integer, prutina text)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    vuit text := o_etransp_uit(pdatadoc, ptipdoc, pnrdoc, pscv);
BEGIN
    IF vuit IS NULL THEN
        RAISE EXCEPTION '%: transportul % al documentului % nr. % din % nu are un UIT in vigoare',
            prutina, pscv, ptipdoc, pnrdoc, to_char(pdatadoc, 'YYYY-MM-DD') USING ERRCODE = 'no_data_found';
    END IF;
    RETURN vuit;
END;
$$;

-- The notification of a transport, or its correction when the transport already has a UIT.
CREATE OR REPLACE FUNCTION o_gen_xml_etransp(pdatadoc date, ptipdoc text, pnrdoc text, pscv integer) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    d        doc%ROWTYPE;
    p        partener%ROWTYPE;
    e        eu%ROWTYPE;
    vdoc     text := format('%s nr. %s din %s', ptipdoc, pnrdoc, to_char(pdatadoc, 'YYYY-MM-DD'));
    vtara    text;
    vtip_op  text;
    vauto    text;
    vuit     text;
    vcurs    numeric;
    vlinie   integer;
    vbunuri  xml;
BEGIN
    SELECT * INTO d FROM doc WHERE data_doc = pdatadoc AND tip_doc = ptipdoc AND nr_doc = pnrdoc;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'o_gen_xml_etransp: documentul % nu exista', vdoc USING ERRCODE = 'no_data_found';
    END IF;
    SELECT * INTO p FROM partener WHERE partener = d.partener;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'o_gen_xml_etransp: partenerul "%" al documentului % nu are fisa in tabela partener',
            coalesce(d.partener, ''), vdoc USING ERRCODE = 'no_data_found';
    END IF;
    SELECT * INTO e FROM eu ORDER BY cod_cci LIMIT 1;
    vtara := upper(coalesce(nullif(trim(p.adr_cod_iso_tara), ''), 'RO'));
    IF vtara <> 'RO' THEN
        -- Goods from abroad enter through a border crossing point, which documents do not record.
        RAISE EXCEPTION 'o_gen_xml_etransp: documentul % are un partener din afara tarii (%); declaratia cere punctul de trecere a frontierei, care nu este cunoscut',
            vdoc, vtara USING ERRCODE = 'feature_not_supported';
    END IF;
    vtip_op := '30';  -- transport on national territory
    IF o_etransp_cod_judet(p.adr_judet) IS NULL OR o_etransp_cod_judet(e.judet) IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_etransp: judetul partenerului ("%") sau al firmei ("%") nu este un cod de judet valid',
            coalesce(p.adr_judet, ''), coalesce(e.judet, '') USING ERRCODE = 'invalid_parameter_value';
    END IF;
    SELECT o_etransp_nr_auto(transport_nr) INTO vauto FROM emitent WHERE emitent = d.emitent;
    IF vauto IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_etransp: operatorul "%" al documentului % nu are numarul vehiculului (emitent.transport_nr)',
            coalesce(d.emitent, ''), vdoc USING ERRCODE = 'no_data_found';
    END IF;

    SELECT l.nr_linie INTO vlinie FROM doc_linii l
     WHERE l.data_doc = pdatadoc AND l.tip_doc = ptipdoc AND l.nr_doc = pnrdoc
       AND nullif(trim(l.cod_tarifar), '') IS NOT NULL
       AND l.greutate_kg IS NULL AND upper(l.um) NOT IN ('KGM', 'TNE')
     ORDER BY l.nr_linie LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'o_gen_xml_etransp: linia % a documentului % nu are greutatea in kg', vlinie, vdoc
            USING ERRCODE = 'no_data_found';
    END IF;

    vcurs := CASE WHEN upper(d.moneda) = 'RON' THEN 1 ELSE d.curs::numeric END;
    -- Joined as text and parsed once, linear in the lines (see o_efact_ubl).
    SELECT string_agg((
             xmlelement(name "bunuriTransportate",
               xmlattributes('101' AS "codScopOperatiune",          -- trade
                             trim(l.cod_tarifar) AS "codTarifar",
                             l.articol AS "denumireMarfa",
                             o_efact_suma(abs(l.cantitate)) AS "cantitate",
                             l.um AS "codUnitateMasura",
                             o_efact_suma(g.kg) AS "greutateNeta",
                             o_efact_suma(g.kg) AS "greutateBruta",
                             o_efact_suma(abs(round(round(l.cantitate * l.pret_mon, 2) * vcurs, 2))) AS "valoareLeiFaraTva")))::text, ''
             ORDER BY l.nr_linie)::xml
      INTO vbunuri
      FROM doc_linii l
      CROSS JOIN LATERAL (SELECT abs(coalesce(l.greutate_kg,
                                              CASE upper(l.um) WHEN 'KGM' THEN l.cantitate
                                                               WHEN 'TNE' THEN l.cantitate * 1000 END)) AS kg) g
     WHERE l.data_doc = pdatadoc AND l.tip_doc = ptipdoc AND l.nr_doc = pnrdoc
       AND nullif(trim(l.cod_tarifar), '') IS NOT NULL;
    IF vbunuri IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_etransp: documentul % nu are linii cu bunuri (cu cod tarifar)', vdoc
            USING ERRCODE = 'no_data_found';
    END IF;

    vuit := o_etransp_uit(pdatadoc, ptipdoc, pnrdoc, pscv);

    RETURN '<?xml version="1.0" encoding="UTF-8"?>' || E'\n' ||
        xmlelement(name "eTransport",
          xmlattributes('mfp:anaf:dgti:eTransport:declaratie:v2' AS xmlns,
                        o_etransp_cod_declarant() AS "codDeclarant",
                        d.nr_doc || '/' || pscv AS "refDeclarant"),
          xmlelement(name notificare, xmlattributes(vtip_op AS "codTipOperatiune"),
            CASE WHEN vuit IS NOT NULL THEN xmlelement(name corectie, xmlattributes(vuit AS uit)) END,
            vbunuri,
            xmlelement(name "partenerComercial",
              xmlattributes(vtara AS "codTara",
                            o_efact_cod_legal(p.cod_cci, p.adr_cod_iso_tara) AS cod,
                            p.partener AS denumire)),
            xmlelement(name "dateTransport",
              xmlattributes(vauto AS "nrVehicul",
                            'RO' AS "codTaraOrgTransport",
                            o_etransp_cod_declarant() AS "codOrgTransport",
                            e.eu AS "denumireOrgTransport",
                            to_char(d.data_doc, 'YYYY-MM-DD') AS "dataTransport")),
            xmlelement(name "locStartTraseuRutier",
              xmlelement(name locatie,
                xmlattributes(o_etransp_cod_judet(p.adr_judet) AS "codJudet",
                              coalesce(nullif(trim(p.adr_localitate), ''), '-') AS "denumireLocalitate",
                              coalesce(nullif(trim(p.adr_strada), ''), '-') AS "denumireStrada",
                              nullif(trim(p.adr_cod_postal), '') AS "codPostal"))),
            xmlelement(name "locFinalTraseuRutier",
              xmlelement(name locatie,
                xmlattributes(o_etransp_cod_judet(e.judet) AS "codJudet",
                              coalesce(nullif(trim(e.localit), ''), '-') AS "denumireLocalitate",
                              coalesce(nullif(trim(e.strada), ''), nullif(trim(e.adresa), ''), '-') AS "denumireStrada",
                              nullif(trim(e.nr_strada), '') AS numar,
                              nullif(trim(e.cod_postal_adresa), '') AS "codPostal"))),
            xmlelement(name "documenteTransport",
              xmlattributes('20' AS "tipDocument",                  -- invoice
                            d.nr_doc AS "numarDocument",
                            to_char(d.data_doc, 'YYYY-MM-DD') AS "dataDocument"))))::text;
END;
$$;

-- The envelope of a declaration about a document's transport: the declarant and its reference,
-- around one action element.
CREATE OR REPLACE FUNCTION o_etransp_declaratie(pnrdoc text, pscv integer, pactiune xml) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT '<?xml version="1.0" encoding="UTF-8"?>' || E'\n' ||
        xmlelement(name "eTransport",
          xmlattributes('mfp:anaf:dgti:eTransport:declaratie:v2' AS xmlns,
                        o_etransp_cod_declarant() AS "codDeclarant",
                        pnrdoc || '/' || pscv AS "refDeclarant"),
          pactiune)::text;
$$;

-- The deletion of a transport's notification, by its UIT in force.
CREATE OR REPLACE FUNCTION o_gen_xml_etransp_sterge(pdatadoc date, ptipdoc text, pnrdoc text, pscv integer) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    vuit text := o_etransp_uit_cerut(pdatadoc, ptipdoc, pnrdoc, pscv, 'o_gen_xml_etransp_sterge');
BEGIN
    RETURN o_etransp_declaratie(pnrdoc, pscv, xmlelement(name stergere, xmlattributes(vuit AS uit)));
END;
$$;

-- The confirmation that the goods of a transport were received in full.
CREATE OR REPLACE FUNCTION o_gen_xml_etransp_confirm(pdatadoc date, ptipdoc text, pnrdoc text, pscv integer) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    vuit text := o_etransp_uit_cerut(pdatadoc, ptipdoc, pnrdoc, pscv, 'o_gen_xml_etransp_confirm');
BEGIN
    RETURN o_etransp_declaratie(pnrdoc, pscv,
        xmlelement(name confirmare, xmlattributes(vuit AS uit, '10' AS "tipConfirmare")));   -- 10: confirmed
END;
$$;

-- The change of vehicle of a transport. pdeclpostavarie "D" marks a declaration made after an
-- outage of the system; anything else leaves the mark out.
CREATE OR REPLACE FUNCTION o_gen_xml_etransp_modif_vehicul(
    puit text, pdatamodificare timestamp, pnrvehicul text, pnrremorca1 text, pnrremorca2 text,
    pobservatii text, pdeclpostavarie text)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF nullif(trim(puit), '') IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_etransp_modif_vehicul: UIT-ul transportului lipseste' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF o_etransp_nr_auto(pnrvehicul) IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_etransp_modif_vehicul: numarul vehiculului lipseste' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF pdatamodificare IS NULL THEN
        RAISE EXCEPTION 'o_gen_xml_etransp_modif_vehicul: data modificarii lipseste' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN '<?xml version="1.0" encoding="UTF-8"?>' || E'\n' ||
        xmlelement(name "eTransport",
          xmlattributes('mfp:anaf:dgti:eTransport:declaratie:v2' AS xmlns,
                        o_etransp_cod_declarant() AS "codDeclarant",
                        CASE WHEN upper(trim(pdeclpostavarie)) = 'D' THEN 'D' END AS "declPostAvarie"),
          xmlelement(name "modifVehicul",
            xmlattributes(trim(puit) AS uit,
                          to_char(pdatamodificare, 'YYYY-MM-DD"T"HH24:MI:SS') AS "dataModificare",
                          o_etransp_nr_auto(pnrvehicul) AS "nrVehicul",
                          o_etransp_nr_auto(pnrremorca1) AS "nrRemorca1",
                          o_etransp_nr_auto(pnrremorca2) AS "nrRemorca2",
                          nullif(trim(pobservatii), '') AS observatii)))::text;
END;
$$;
