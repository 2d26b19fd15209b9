-- The UBL 2.1 invoice of a document, under EN 16931 and the Romanian CIUS-RO:
--   o_gen_xml_efactura_furn  a self-billed invoice (type 389): the partner sells, the company buys;
--   o_gen_xml_efactura       the company's own invoice (380, or a 381 credit note when the document
--                            totals below zero): the company sells, the partner buys.
-- Amounts are computed from the document's lines as the invoice states them: each line's net
-- amount rounded to the cent, the VAT of each (category, rate) group computed on the group's net
-- sum and rounded to the cent, so that lines, breakdown and totals add up exactly.

-- The lines of a document as the invoice states them. A negative unit price is written as a
-- positive price on a negative quantity (UBL prices are never negative); psemn -1 turns every sign
-- round, for a credit note. Only categories S, L and M carry a VAT rate; the others are at 0.
CREATE OR REPLACE FUNCTION o_efact_linii(pdatadoc date, ptipdoc text, pnrdoc text, psemn integer)
RETURNS TABLE (nr_linie integer, articol text, cod_articol text, um text, cantitate numeric,
               pret numeric, net numeric, categorie text, cota numeric, motiv text)
LANGUAGE sql STABLE AS $$
    SELECT l.nr_linie, l.articol, nullif(trim(l.cod_articol), ''), coalesce(nullif(trim(l.um), ''), 'H87'),
           q.cantitate, abs(l.pret_mon), round(q.cantitate * abs(l.pret_mon), 2),
           c.categorie,
           CASE WHEN c.categorie IN ('S', 'L', 'M') THEN l.cota_tva ELSE 0 END,
           nullif(trim(l.motiv_scutire), '')
    FROM doc_linii l
    CROSS JOIN LATERAL (SELECT psemn * CASE WHEN l.pret_mon < 0 THEN -l.cantitate ELSE l.cantitate END
                               AS cantitate) q
    CROSS JOIN LATERAL (SELECT upper(trim(l.categorie_tva)) AS categorie) c
    WHERE l.data_doc = pdatadoc AND l.tip_doc = ptipdoc AND l.nr_doc = pnrdoc
$$;

-- The VAT breakdown: one group per (category, rate), with its taxable amount, its VAT and the
-- exemption reason (code of the VATEX list and text) that categories other than S, Z, L and M need.
CREATE OR REPLACE FUNCTION o_efact_grupe_tva(pdatadoc date, ptipdoc text, pnrdoc text, psemn integer)
RETURNS TABLE (categorie text, cota numeric, baza numeric, tva numeric, cod_scutire text, motiv text)
LANGUAGE sql STABLE AS $$
    SELECT g.categorie, g.cota, g.baza, round(g.baza * g.cota / 100, 2),
           CASE g.categorie WHEN 'AE' THEN 'VATEX-EU-AE' WHEN 'K' THEN 'VATEX-EU-IC'
                            WHEN 'G' THEN 'VATEX-EU-G'  WHEN 'O' THEN 'VATEX-EU-O' END,
           CASE WHEN g.categorie IN ('S', 'Z', 'L', 'M') THEN NULL
                ELSE coalesce(g.motiv, CASE g.categorie WHEN 'AE' THEN 'Taxare inversa'
                                                        WHEN 'K'  THEN 'Livrare intracomunitara scutita de TVA'
                                                        WHEN 'G'  THEN 'Export scutit de TVA'
                                                        WHEN 'O'  THEN 'Operatiune in afara sferei TVA'
                                                        ELSE 'Scutit de TVA' END) END
    FROM (SELECT l.categorie, l.cota, sum(l.net) AS baza, min(l.motiv) AS motiv
          FROM o_efact_linii(pdatadoc, ptipdoc, pnrdoc, psemn) l
          GROUP BY l.categorie, l.cota) g
$$;

-- What keeps a document from making an invoice that EN 16931 and CIUS-RO accept, as one text
-- naming each missing or conflicting item; NULL when nothing does.
CREATE OR REPLACE FUNCTION o_efact_lipsuri(pdatadoc date, ptipdoc text, pnrdoc text, pautofactura boolean,
                                           p partener, e eu)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    vlipsuri    text[] := '{}';
    vcategorii  text[];
    vseller_tva boolean;
    vparte      record;
BEGIN
    SELECT array_agg(DISTINCT g.categorie ORDER BY g.categorie) INTO vcategorii
      FROM o_efact_grupe_tva(pdatadoc, ptipdoc, pnrdoc, 1) g;
    IF pnrdoc !~ '[0-9]' THEN
        vlipsuri := vlipsuri || 'numarul documentului nu contine nicio cifra'::text;
    END IF;
    -- The remark goes as notes of 300 characters, and an invoice holds at most 20 notes.
    IF EXISTS (SELECT 1 FROM doc d WHERE (d.data_doc, d.tip_doc, d.nr_doc) = (pdatadoc, ptipdoc, pnrdoc)
                                     AND length(trim(d.obs)) > 6000) THEN
        vlipsuri := vlipsuri || 'observatiile documentului au peste 6000 de caractere'::text;
    END IF;
    IF 'O' = ANY (vcategorii) AND cardinality(vcategorii) > 1 THEN
        vlipsuri := vlipsuri || format('categoria O (in afara sferei TVA) nu poate sta pe aceeasi factura cu alte categorii (%s)',
                                       array_to_string(array_remove(vcategorii, 'O'), ', '));
    END IF;
    IF 'K' = ANY (vcategorii) THEN
        vlipsuri := vlipsuri || 'categoria K (livrare intracomunitara) cere data livrarii si tara de livrare, pe care documentul nu le are'::text;
    END IF;
    vseller_tva := CASE WHEN pautofactura THEN p.da_nu_platitor_tva AND o_efact_cod_fiscal(p.cod_cci) IS NOT NULL
                        ELSE nullif(trim(e.atribut_fiscal), '') IS NOT NULL
                             AND o_efact_cod_fiscal(coalesce(nullif(trim(e.eu_cif), ''), nullif(trim(e.eu_cui), ''), e.cod_cci)) IS NOT NULL END;
    IF NOT vseller_tva AND vcategorii <> '{O}' THEN
        vlipsuri := vlipsuri || format('vanzatorul "%s" nu are cod de TVA, pe care categoria %s il cere',
                                       CASE WHEN pautofactura THEN p.partener ELSE e.eu END,
                                       array_to_string(vcategorii, ', '));
    END IF;
    -- Each party needs a street, a city, an identifier and, in Romania, its county.
    FOR vparte IN
        SELECT CASE WHEN pautofactura THEN 'vanzatorului' ELSE 'cumparatorului' END AS rol, p.partener AS nume,
               p.adr_strada AS strada, p.adr_localitate AS localitate, p.adr_cod_iso_tara AS tara,
               p.adr_judet AS judet, p.cod_cci AS cod
        UNION ALL
        SELECT CASE WHEN pautofactura THEN 'cumparatorului' ELSE 'vanzatorului' END, e.eu,
               coalesce(nullif(trim(e.adresa), ''), nullif(trim(e.strada), '')), e.localit, e.tara, e.judet,
               coalesce(nullif(trim(e.eu_cui), ''), e.cod_cci)
    LOOP
        IF nullif(trim(vparte.strada), '') IS NULL THEN
            vlipsuri := vlipsuri || format('adresa %s "%s" nu are strada', vparte.rol, vparte.nume);
        END IF;
        IF nullif(trim(vparte.localitate), '') IS NULL THEN
            vlipsuri := vlipsuri || format('adresa %s "%s" nu are localitatea', vparte.rol, vparte.nume);
        END IF;
        IF upper(coalesce(nullif(trim(vparte.tara), ''), 'RO')) = 'RO' AND nullif(trim(vparte.judet), '') IS NULL THEN
            vlipsuri := vlipsuri || format('adresa %s "%s" nu are judetul', vparte.rol, vparte.nume);
        END IF;
        IF o_efact_cod_fiscal(vparte.cod) IS NULL THEN
            vlipsuri := vlipsuri || format('%s "%s" ii lipseste codul fiscal', initcap(vparte.rol), vparte.nume);
        END IF;
    END LOOP;
    -- Texts longer than ANAF takes (CIUS-RO's limits by business term); none is cut short.
    vlipsuri := vlipsuri || coalesce((
        SELECT array_agg(format('%s are %s caractere, iar ANAF primeste cel mult %s', t.ce, length(trim(t.val)), t.maxim)
                         ORDER BY t.ordine)
          FROM (SELECT 1, 'strada partenerului', p.adr_strada, 150
                UNION ALL SELECT 2, 'localitatea partenerului', p.adr_localitate, 50
                UNION ALL SELECT 3, 'telefonul partenerului', CASE WHEN pautofactura THEN p.telefon END, 100
                UNION ALL SELECT 4, 'emailul partenerului', CASE WHEN pautofactura THEN p.email_adr END, 100
                UNION ALL SELECT 10 + o.nr, o.ce, o.val, o.maxim
                  FROM doc_efact r
                  CROSS JOIN LATERAL (VALUES
                      (1, 'referinta contractului (BT-12)', r.ref_contract_bt12, 200),
                      (2, 'referinta comenzii (BT-13)', r.ref_comanda_bt13, 200),
                      (3, 'referinta dispozitiei de vanzare (BT-14)', r.ref_disp_vanz_bt14, 200),
                      (4, 'referinta avizului de receptie (BT-15)', r.ref_aviz_receptie_bt15, 200),
                      (5, 'referinta avizului de expeditie (BT-16)', r.ref_aviz_exped_bt16, 200),
                      (6, 'referinta cererii de oferta sau a lotului (BT-17)', r.ref_cerere_of_lot_bt17, 200),
                      (7, 'identificatorul obiectului facturat (BT-18)', r.ref_id_obiect_facturat_bt18, 200),
                      (8, 'referinta contabila a cumparatorului (BT-19)', r.ref_contabila_cumparator_bt19, 100),
                      (9, 'termenii de plata (BT-20)', r.termeni_de_plata_bt20, 300),
                      (10, 'punctul de contact al cumparatorului (BT-56)', r.cump_punct_contact_bt56, 100),
                      (11, 'telefonul contactului cumparatorului (BT-57)', r.cump_tel_contact_bt57, 100),
                      (12, 'emailul contactului cumparatorului (BT-58)', r.cump_email_contact_bt58, 100),
                      (13, 'referinta facturii anterioare (BT-25)', r.ref_fact_ant_bt25, 200)) o(nr, ce, val, maxim)
                 WHERE (r.data_doc, r.tip_doc, r.nr_doc) = (pdatadoc, ptipdoc, pnrdoc)
                UNION ALL SELECT 100 + l.nr_linie, format('denumirea articolului de pe linia %s', l.nr_linie), l.articol, 100
                  FROM doc_linii l WHERE (l.data_doc, l.tip_doc, l.nr_doc) = (pdatadoc, ptipdoc, pnrdoc)
                UNION ALL SELECT 100 + l.nr_linie, format('motivul scutirii de pe linia %s', l.nr_linie), l.motiv_scutire, 100
                  FROM doc_linii l WHERE (l.data_doc, l.tip_doc, l.nr_doc) = (pdatadoc, ptipdoc, pnrdoc)
               ) t(ordine, ce, val, maxim)
         WHERE length(trim(t.val)) > t.maxim), '{}');
    RETURN nullif(array_to_string(vlipsuri, '; '), '');
END;
$$;

-- The invoice of a document. pautofactura true: self-billing, the partner as seller; false: the
-- company as seller. prutina names the calling routine in the errors raised.
CREATE OR REPLACE FUNCTION o_efact_ubl(pdatadoc date, ptipdoc text, pnrdoc text, pautofactura boolean, prutina text)
RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    d         doc%ROWTYPE;
    p         partener%ROWTYPE;
    e         eu%ROWTYPE;
    r         doc_efact%ROWTYPE;
    vdoc      text := format('%s nr. %s din %s', ptipdoc, pnrdoc, to_char(pdatadoc, 'YYYY-MM-DD'));
    vsemn     integer := 1;
    vcredit   boolean := false;
    vmoneda   text;
    vcurs     numeric;
    vnet      numeric;
    vtva      numeric;
    vare_o    boolean;
    vcod_tip  text;
    vparte_e  xml;
    vparte_p  xml;
    viban     text;
    vlinii    xml;
    vsubtot   xml;
    vreferinte xml;
    vcorp     xml;
    vlipsuri  text;
    vns_cac   constant text := 'urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2';
    vns_cbc   constant text := 'urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2';
BEGIN
    SELECT * INTO d FROM doc WHERE data_doc = pdatadoc AND tip_doc = ptipdoc AND nr_doc = pnrdoc;
    IF NOT FOUND THEN
        RAISE EXCEPTION '%: documentul % nu exista', prutina, vdoc USING ERRCODE = 'no_data_found';
    END IF;
    SELECT * INTO p FROM partener WHERE partener = d.partener;
    IF NOT FOUND THEN
        RAISE EXCEPTION '%: partenerul "%" al documentului % nu are fisa in tabela partener',
            prutina, coalesce(d.partener, ''), vdoc USING ERRCODE = 'no_data_found';
    END IF;
    SELECT * INTO e FROM eu ORDER BY cod_cci LIMIT 1;
    IF NOT FOUND THEN
        RAISE EXCEPTION '%: datele firmei (tabela eu) lipsesc', prutina USING ERRCODE = 'no_data_found';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM doc_linii WHERE data_doc = pdatadoc AND tip_doc = ptipdoc AND nr_doc = pnrdoc) THEN
        RAISE EXCEPTION '%: documentul % nu are linii', prutina, vdoc USING ERRCODE = 'no_data_found';
    END IF;
    SELECT * INTO r FROM doc_efact WHERE data_doc = pdatadoc AND tip_doc = ptipdoc AND nr_doc = pnrdoc;
    vlipsuri := o_efact_lipsuri(pdatadoc, ptipdoc, pnrdoc, pautofactura, p, e);
    IF vlipsuri IS NOT NULL THEN
        RAISE EXCEPTION '%: documentul % nu poate deveni o factura pe care ANAF o accepta: %', prutina, vdoc, vlipsuri
            USING ERRCODE = 'data_exception';
    END IF;

    vmoneda := upper(coalesce(nullif(trim(d.moneda), ''), 'RON'));
    vcurs := CASE WHEN vmoneda = 'RON' THEN 1 ELSE d.curs::numeric END;

    -- An own document that totals below zero goes as a credit note with every sign turned round.
    SELECT sum(g.baza) + sum(g.tva) INTO vnet FROM o_efact_grupe_tva(pdatadoc, ptipdoc, pnrdoc, 1) g;
    IF NOT pautofactura AND vnet < 0 THEN
        vcredit := true;
        vsemn := -1;
    END IF;
    vcod_tip := CASE WHEN pautofactura THEN '389' WHEN vcredit THEN '381' ELSE '380' END;

    SELECT coalesce(sum(g.baza), 0), coalesce(sum(g.tva), 0), bool_or(g.categorie = 'O')
      INTO vnet, vtva, vare_o
      FROM o_efact_grupe_tva(pdatadoc, ptipdoc, pnrdoc, vsemn) g;

    -- The partner and the company as UBL parties. Category "O" forbids VAT identifiers on both.
    vparte_p := o_efact_party(
        p.partener,
        CASE WHEN p.da_nu_platitor_tva AND NOT vare_o THEN o_efact_cod_tva(p.cod_cci, p.adr_cod_iso_tara) END,
        o_efact_cod_legal(p.cod_cci, p.adr_cod_iso_tara),
        CASE WHEN pautofactura THEN p.reg_com END,
        p.adr_cod_iso_tara, p.adr_judet,
        o_efact_localitate(p.adr_cod_iso_tara, p.adr_judet, p.adr_localitate, NULL),
        p.adr_strada, p.adr_cod_postal,
        CASE WHEN NOT pautofactura THEN r.cump_punct_contact_bt56 END,
        CASE WHEN pautofactura THEN p.telefon ELSE r.cump_tel_contact_bt57 END,
        CASE WHEN pautofactura THEN p.email_adr ELSE r.cump_email_contact_bt58 END);
    vparte_e := o_efact_party(
        e.eu,
        CASE WHEN nullif(trim(e.atribut_fiscal), '') IS NOT NULL AND NOT vare_o
             THEN o_efact_cod_tva(coalesce(nullif(trim(e.eu_cif), ''), nullif(trim(e.eu_cui), ''), e.cod_cci), e.tara) END,
        o_efact_cod_legal(coalesce(nullif(trim(e.eu_cui), ''), e.cod_cci), e.tara),
        CASE WHEN NOT pautofactura AND nullif(trim(e.reg_comert_nr), '') IS NOT NULL
             THEN concat_ws('/', e.reg_comert_jud, e.reg_comert_nr, extract(year FROM e.reg_comert_data)) END,
        e.tara, e.judet,
        o_efact_localitate(e.tara, e.judet, e.localit, e.sector),
        coalesce(nullif(trim(e.adresa), ''), nullif(trim(concat_ws(' nr. ', nullif(trim(e.strada), ''), nullif(trim(e.nr_strada), ''))), '')),
        e.cod_postal_adresa,
        CASE WHEN pautofactura THEN r.cump_punct_contact_bt56 END,
        CASE WHEN pautofactura THEN r.cump_tel_contact_bt57 ELSE e.telefon END,
        CASE WHEN pautofactura THEN r.cump_email_contact_bt58 ELSE e.email_adr END);
    viban := nullif(o_efact_cod_fiscal(CASE WHEN pautofactura THEN p.cont_iban ELSE e.cont_iban END), '');

    -- Lines and subtotals are joined as text and parsed once: xmlagg copies everything gathered so
    -- far for each row it adds, which makes a long invoice quadratic. The output is the same bytes.
    SELECT string_agg((
             CASE WHEN vcredit THEN
               xmlelement(name "cac:CreditNoteLine",
                 xmlelement(name "cbc:ID", l.nr_linie),
                 xmlelement(name "cbc:CreditedQuantity", xmlattributes(l.um AS "unitCode"), o_efact_numar(l.cantitate)),
                 xmlelement(name "cbc:LineExtensionAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(l.net)),
                 o_efact_item(l.articol, l.cod_articol, l.categorie, l.cota),
                 xmlelement(name "cac:Price",
                   xmlelement(name "cbc:PriceAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_numar(l.pret))))
             ELSE
               xmlelement(name "cac:InvoiceLine",
                 xmlelement(name "cbc:ID", l.nr_linie),
                 xmlelement(name "cbc:InvoicedQuantity", xmlattributes(l.um AS "unitCode"), o_efact_numar(l.cantitate)),
                 xmlelement(name "cbc:LineExtensionAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(l.net)),
                 o_efact_item(l.articol, l.cod_articol, l.categorie, l.cota),
                 xmlelement(name "cac:Price",
                   xmlelement(name "cbc:PriceAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_numar(l.pret))))
             END)::text, '' ORDER BY l.nr_linie)::xml
      INTO vlinii
      FROM o_efact_linii(pdatadoc, ptipdoc, pnrdoc, vsemn) l;

    SELECT string_agg((
             xmlelement(name "cac:TaxSubtotal",
               xmlelement(name "cbc:TaxableAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(g.baza)),
               xmlelement(name "cbc:TaxAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(g.tva)),
               xmlelement(name "cac:TaxCategory",
                 xmlelement(name "cbc:ID", g.categorie),
                 CASE WHEN g.categorie <> 'O' THEN xmlelement(name "cbc:Percent", o_efact_numar(g.cota)) END,
                 xmlforest(g.cod_scutire AS "cbc:TaxExemptionReasonCode", g.motiv AS "cbc:TaxExemptionReason"),
                 xmlelement(name "cac:TaxScheme", xmlelement(name "cbc:ID", 'VAT')))))::text, ''
             ORDER BY g.categorie, g.cota)::xml
      INTO vsubtot
      FROM o_efact_grupe_tva(pdatadoc, ptipdoc, pnrdoc, vsemn) g;

    -- References (BT-11 to BT-18, BT-25, BT-26), in the order of the document's schema. A credit
    -- note carries the project reference (BT-11) as an additional document of type 50.
    vreferinte := xmlconcat(
        CASE WHEN nullif(trim(r.ref_comanda_bt13), '') IS NOT NULL OR nullif(trim(r.ref_disp_vanz_bt14), '') IS NOT NULL THEN
            xmlelement(name "cac:OrderReference",
                xmlelement(name "cbc:ID", coalesce(nullif(trim(r.ref_comanda_bt13), ''), 'NA')),
                xmlforest(nullif(trim(r.ref_disp_vanz_bt14), '') AS "cbc:SalesOrderID")) END,
        CASE WHEN nullif(trim(r.ref_fact_ant_bt25), '') IS NOT NULL THEN
            xmlelement(name "cac:BillingReference",
                xmlelement(name "cac:InvoiceDocumentReference",
                    xmlelement(name "cbc:ID", trim(r.ref_fact_ant_bt25)),
                    xmlforest(to_char(r.ref_fact_ant_bt26, 'YYYY-MM-DD') AS "cbc:IssueDate"))) END,
        o_efact_doc_ref('cac:DespatchDocumentReference', r.ref_aviz_exped_bt16, NULL),
        o_efact_doc_ref('cac:ReceiptDocumentReference', r.ref_aviz_receptie_bt15, NULL),
        CASE WHEN NOT vcredit THEN o_efact_doc_ref('cac:OriginatorDocumentReference', r.ref_cerere_of_lot_bt17, NULL) END,
        o_efact_doc_ref('cac:ContractDocumentReference', r.ref_contract_bt12, NULL),
        o_efact_doc_ref('cac:AdditionalDocumentReference', r.ref_id_obiect_facturat_bt18, '130'),
        CASE WHEN vcredit THEN o_efact_doc_ref('cac:AdditionalDocumentReference', r.ref_proiect_bt11, '50') END,
        CASE WHEN vcredit THEN o_efact_doc_ref('cac:OriginatorDocumentReference', r.ref_cerere_of_lot_bt17, NULL) END,
        CASE WHEN NOT vcredit THEN o_efact_doc_ref('cac:ProjectReference', r.ref_proiect_bt11, NULL) END);

    vcorp := xmlconcat(
        xmlelement(name "cbc:CustomizationID", 'urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1'),
        xmlelement(name "cbc:ID", d.nr_doc),
        xmlelement(name "cbc:IssueDate", to_char(d.data_doc, 'YYYY-MM-DD')),
        CASE WHEN NOT vcredit THEN xmlforest(to_char(d.data_scadenta, 'YYYY-MM-DD') AS "cbc:DueDate") END,
        CASE WHEN vcredit THEN xmlelement(name "cbc:CreditNoteTypeCode", vcod_tip)
             ELSE xmlelement(name "cbc:InvoiceTypeCode", vcod_tip) END,
        -- A note holds at most 300 characters: a longer remark goes as several, in order.
        (SELECT xmlagg(xmlelement(name "cbc:Note", substr(trim(d.obs), 1 + 300 * i, 300)) ORDER BY i)
           FROM generate_series(0, (length(nullif(trim(d.obs), '')) - 1) / 300) i),
        xmlelement(name "cbc:DocumentCurrencyCode", vmoneda),
        CASE WHEN vmoneda <> 'RON' THEN xmlelement(name "cbc:TaxCurrencyCode", 'RON') END,
        xmlforest(nullif(trim(r.ref_contabila_cumparator_bt19), '') AS "cbc:AccountingCost",
                  nullif(trim(r.ref_cumparator_bt10), '') AS "cbc:BuyerReference"),
        vreferinte,
        xmlelement(name "cac:AccountingSupplierParty", CASE WHEN pautofactura THEN vparte_p ELSE vparte_e END),
        xmlelement(name "cac:AccountingCustomerParty", CASE WHEN pautofactura THEN vparte_e ELSE vparte_p END),
        CASE WHEN viban IS NOT NULL OR (vcredit AND d.data_scadenta IS NOT NULL) THEN
            xmlelement(name "cac:PaymentMeans",
                xmlelement(name "cbc:PaymentMeansCode", CASE WHEN viban IS NOT NULL THEN '30' ELSE '1' END),
                CASE WHEN vcredit THEN xmlforest(to_char(d.data_scadenta, 'YYYY-MM-DD') AS "cbc:PaymentDueDate") END,
                CASE WHEN viban IS NOT NULL THEN
                    xmlelement(name "cac:PayeeFinancialAccount", xmlelement(name "cbc:ID", viban)) END) END,
        CASE WHEN nullif(trim(r.termeni_de_plata_bt20), '') IS NOT NULL THEN
            xmlelement(name "cac:PaymentTerms", xmlelement(name "cbc:Note", trim(r.termeni_de_plata_bt20))) END,
        xmlelement(name "cac:TaxTotal",
            xmlelement(name "cbc:TaxAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(vtva)),
            vsubtot),
        -- The VAT in RON that CIUS-RO requires when the invoice is in another currency.
        CASE WHEN vmoneda <> 'RON' THEN
            xmlelement(name "cac:TaxTotal",
                xmlelement(name "cbc:TaxAmount", xmlattributes('RON' AS "currencyID"), o_efact_suma(round(vtva * vcurs, 2)))) END,
        xmlelement(name "cac:LegalMonetaryTotal",
            xmlelement(name "cbc:LineExtensionAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(vnet)),
            xmlelement(name "cbc:TaxExclusiveAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(vnet)),
            xmlelement(name "cbc:TaxInclusiveAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(vnet + vtva)),
            xmlelement(name "cbc:PayableAmount", xmlattributes(vmoneda AS "currencyID"), o_efact_suma(vnet + vtva))),
        vlinii);

    RETURN '<?xml version="1.0" encoding="UTF-8"?>' || E'\n' ||
        CASE WHEN vcredit THEN
            xmlelement(name "CreditNote",
                xmlattributes('urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2' AS xmlns,
                              vns_cac AS "xmlns:cac", vns_cbc AS "xmlns:cbc"),
                vcorp)::text
        ELSE
            xmlelement(name "Invoice",
                xmlattributes('urn:oasis:names:specification:ubl:schema:xsd:Invoice-2' AS xmlns,
                              vns_cac AS "xmlns:cac", vns_cbc AS "xmlns:cbc"),
                vcorp)::text
        END;
END;
$$;

-- The item of an invoice line: name, seller's item code and the VAT category with its rate (no
-- rate under category "O").
CREATE OR REPLACE FUNCTION o_efact_item(particol text, pcod text, pcategorie text, pcota numeric)
RETURNS xml
LANGUAGE sql IMMUTABLE AS $$
    SELECT xmlelement(name "cac:Item",
        xmlelement(name "cbc:Name", particol),
        CASE WHEN pcod IS NOT NULL THEN
            xmlelement(name "cac:SellersItemIdentification", xmlelement(name "cbc:ID", pcod)) END,
        xmlelement(name "cac:ClassifiedTaxCategory",
            xmlelement(name "cbc:ID", pcategorie),
            CASE WHEN pcategorie <> 'O' THEN xmlelement(name "cbc:Percent", o_efact_numar(pcota)) END,
            xmlelement(name "cac:TaxScheme", xmlelement(name "cbc:ID", 'VAT'))))
$$;

-- A document reference element (pelement, e.g. "cac:ContractDocumentReference") holding pid, with
-- a document type code when given; NULL for an empty pid.
CREATE OR REPLACE FUNCTION o_efact_doc_ref(pelement text, pid text, ptip text) RETURNS xml
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN nullif(trim(pid), '') IS NULL THEN NULL
        WHEN pelement = 'cac:DespatchDocumentReference' THEN
            xmlelement(name "cac:DespatchDocumentReference", xmlelement(name "cbc:ID", trim(pid)))
        WHEN pelement = 'cac:ReceiptDocumentReference' THEN
            xmlelement(name "cac:ReceiptDocumentReference", xmlelement(name "cbc:ID", trim(pid)))
        WHEN pelement = 'cac:OriginatorDocumentReference' THEN
            xmlelement(name "cac:OriginatorDocumentReference", xmlelement(name "cbc:ID", trim(pid)))
        WHEN pelement = 'cac:ContractDocumentReference' THEN
            xmlelement(name "cac:ContractDocumentReference", xmlelement(name "cbc:ID", trim(pid)))
        WHEN pelement = 'cac:AdditionalDocumentReference' THEN
            xmlelement(name "cac:AdditionalDocumentReference", xmlelement(name "cbc:ID", trim(pid)),
                       xmlforest(ptip AS "cbc:DocumentTypeCode"))
        WHEN pelement = 'cac:ProjectReference' THEN
            xmlelement(name "cac:ProjectReference", xmlelement(name "cbc:ID", trim(pid)))
        END
$$;

CREATE OR REPLACE FUNCTION o_gen_xml_efactura_furn(pdatadoc date, ptipdoc text, pnrdoc text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT o_efact_ubl(pdatadoc, ptipdoc, pnrdoc, true, 'o_gen_xml_efactura_furn')
$$;

CREATE OR REPLACE FUNCTION o_gen_xml_efactura(pdatadoc date, ptipdoc text, pnrdoc text)
RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT o_efact_ubl(pdatadoc, ptipdoc, pnrdoc, false, 'o_gen_xml_efactura')
$$;
