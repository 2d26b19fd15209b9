-- Reading a UBL 2.1 invoice or credit note: the data that the SPV filing keeps of a message.
--
-- A byte-order mark and white space before the document are skipped.
--
-- o_e_fact_read_xml never raises: the filing statements call it over every stored message, and one
-- unreadable message must not stop the others. Text that is not XML, XML that is not a UBL invoice
-- or credit note, and values that do not convert (a date, an amount) give err_xml with the reason
-- and every other member NULL; err_xml is NULL when the invoice was read.
--
-- Members:
--   tip_doc_xml              the kind of document: "Invoice" or "CreditNote" (the root element)
--   nr_doc_xml, data_doc_xml its number (BT-1) and issue date (BT-2)
--   type_code_doc_xml        its type code (BT-3): 380, 381, 384, 389, 751...
--   partener_xml             the seller's name (BT-27; the trading name when the legal one is missing)
--   partener_cump_xml        the buyer's name (BT-44; likewise)
--   val_cu_tva_mon_xml       total with VAT (BT-112), in the invoice's currency
--   val_rotunjire_plata_xml  rounding of the amount due (BT-114); 0 when the invoice has none
--   val_tva_mon_xml          total VAT in the invoice's currency (BT-110)
--   val_tva_lei_xml          total VAT in RON: BT-110 for an invoice in RON, else BT-111 when the
--                            invoice states its VAT in RON, else NULL
CREATE OR REPLACE FUNCTION o_e_fact_read_xml(
    pxml text,
    OUT err_xml text,
    OUT data_doc_xml date,
    OUT tip_doc_xml text,
    OUT nr_doc_xml text,
    OUT type_code_doc_xml text,
    OUT partener_xml text,
    OUT partener_cump_xml text,
    OUT val_cu_tva_mon_xml numeric,
    OUT val_rotunjire_plata_xml numeric,
    OUT val_tva_mon_xml numeric,
    OUT val_tva_lei_xml numeric)
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    vdoc      xml;
    vradacina text;
    vns       text;
    vmoneda   text;
BEGIN
    -- A byte-order mark or white space before the document is how some senders write it; the
    -- document itself starts at its first "<".
    pxml := ltrim(pxml, E'\uFEFF \t\r\n');
    IF pxml IS NULL OR pxml = '' THEN
        err_xml := 'XML-ul facturii lipseste';
        RETURN;
    END IF;
    IF NOT xml_is_well_formed_document(pxml) THEN
        err_xml := 'Textul nu este un document XML bine format';
        RETURN;
    END IF;
    BEGIN
        vdoc := xmlparse(DOCUMENT pxml);
        SELECT x.radacina, x.ns INTO vradacina, vns
          FROM XMLTABLE('/*' PASSING vdoc COLUMNS radacina text PATH 'local-name()', ns text PATH 'namespace-uri()') x;
        IF NOT ((vradacina = 'Invoice' AND vns = 'urn:oasis:names:specification:ubl:schema:xsd:Invoice-2')
             OR (vradacina = 'CreditNote' AND vns = 'urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2')) THEN
            err_xml := format('Documentul XML nu este o factura UBL (element radacina "%s", spatiu de nume "%s")',
                              vradacina, coalesce(vns, ''));
            RETURN;
        END IF;

        SELECT x.data_doc, x.nr_doc, x.type_code, x.moneda,
               coalesce(x.vanzator, x.vanzator_comercial), coalesce(x.cumparator, x.cumparator_comercial),
               x.cu_tva, coalesce(x.rotunjire, 0.00), coalesce(x.tva_defalcat, x.tva_moneda),
               x.tva_lei
          INTO data_doc_xml, nr_doc_xml, type_code_doc_xml, vmoneda,
               partener_xml, partener_cump_xml,
               val_cu_tva_mon_xml, val_rotunjire_plata_xml, val_tva_mon_xml,
               val_tva_lei_xml
          FROM XMLTABLE(
                 XMLNAMESPACES('urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2' AS cac,
                               'urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2' AS cbc),
                 '/*' PASSING vdoc
                 COLUMNS
                   data_doc   date    PATH 'cbc:IssueDate',
                   nr_doc     text    PATH 'cbc:ID',
                   type_code  text    PATH '(cbc:InvoiceTypeCode | cbc:CreditNoteTypeCode)[1]',
                   moneda     text    PATH 'cbc:DocumentCurrencyCode',
                   vanzator   text    PATH '(cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName)[1]',
                   vanzator_comercial   text PATH '(cac:AccountingSupplierParty/cac:Party/cac:PartyName/cbc:Name)[1]',
                   cumparator text    PATH '(cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName)[1]',
                   cumparator_comercial text PATH '(cac:AccountingCustomerParty/cac:Party/cac:PartyName/cbc:Name)[1]',
                   cu_tva     numeric PATH 'cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount',
                   rotunjire  numeric PATH 'cac:LegalMonetaryTotal/cbc:PayableRoundingAmount',
                   -- The VAT total in the invoice's currency is the one with the breakdown.
                   tva_defalcat numeric PATH '(cac:TaxTotal[cac:TaxSubtotal]/cbc:TaxAmount)[1]',
                   tva_moneda numeric PATH '(cac:TaxTotal/cbc:TaxAmount[@currencyID = ../../cbc:DocumentCurrencyCode])[1]',
                   tva_lei    numeric PATH '(cac:TaxTotal/cbc:TaxAmount[@currencyID = "RON"])[1]') x;

        IF upper(coalesce(vmoneda, '')) = 'RON' THEN
            val_tva_lei_xml := val_tva_mon_xml;
        END IF;
    EXCEPTION WHEN OTHERS THEN
        err_xml := 'Factura nu poate fi citita: ' || SQLERRM;
        data_doc_xml := NULL; tip_doc_xml := NULL; nr_doc_xml := NULL; type_code_doc_xml := NULL;
        partener_xml := NULL; partener_cump_xml := NULL; val_cu_tva_mon_xml := NULL;
        val_rotunjire_plata_xml := NULL; val_tva_mon_xml := NULL; val_tva_lei_xml := NULL;
        RETURN;
    END;
    tip_doc_xml := vradacina;
END;
$$;
