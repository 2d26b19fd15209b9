#pragma once
// The SQL of the SPV download's three filing statements. They work on every stored message, so a
// message whose filing failed in one run is filed by the next.

namespace spvfiling {

// Fills the invoice data read from the stored XML into the sent and received invoices that still
// lack a date, number, type code or partner. The partner is the seller of a received invoice and
// the buyer of a sent one.
inline const char *const updDataNumarXml =
    "UPDATE anaf_e_fact_msg_toate t"
    " SET data_doc_xml = x.data_doc_xml, nr_doc_xml = x.nr_doc_xml, type_code_doc_xml = x.type_code_doc_xml,"
    " partener_xml = CASE WHEN t.msg_tip = 'FACTURA PRIMITA' THEN x.partener_xml ELSE x.partener_cump_xml END,"
    " val_cu_tva_mon_xml = x.val_cu_tva_mon_xml, val_rotunjire_plata_xml = x.val_rotunjire_plata_xml,"
    " val_tva_mon_xml = x.val_tva_mon_xml, val_tva_lei_xml = x.val_tva_lei_xml"
    " FROM (SELECT s.msg_data_creare, s.msg_id, r.*"
    " FROM anaf_e_fact_msg_toate s CROSS JOIN LATERAL o_e_fact_read_xml(s.msg_factura_xml) r"
    " WHERE s.msg_tip IN ('FACTURA TRIMISA', 'FACTURA PRIMITA') AND s.msg_factura_xml IS NOT NULL"
    " AND (s.data_doc_xml IS NULL OR s.nr_doc_xml IS NULL OR s.type_code_doc_xml IS NULL OR s.partener_xml IS NULL)) x"
    " WHERE t.msg_data_creare = x.msg_data_creare AND t.msg_id = x.msg_id";

// Files the received invoices not yet in anaf_e_fact_furn_msg.
inline const char *const insAnafEfactFurnMsg =
    "INSERT INTO anaf_e_fact_furn_msg (msg_data_creare, msg_id, msg_cif, msg_index_incarcare, msg_detalii, msg_tip,"
    " msg_xml, msg_zip, data_ins_kesp, err_ins_kesp)"
    " SELECT t.msg_data_creare, t.msg_id, t.msg_cif, t.msg_index_incarcare, t.msg_detalii, t.msg_tip,"
    " t.msg_factura_xml, t.msg_zip, t.data_ins_kesp, t.err_ins_kesp"
    " FROM anaf_e_fact_msg_toate t"
    " LEFT OUTER JOIN anaf_e_fact_furn_msg f ON f.msg_data_creare = t.msg_data_creare AND f.msg_id = t.msg_id"
    " WHERE t.msg_tip = 'FACTURA PRIMITA' AND f.msg_data_creare IS NULL";

// Files the messages about the company's own uploads (sent invoices, error reports) under their
// documents. A message may match several upload records (by the invoice's date and number, and by
// its upload index) while it is filed under the one document the view names: it is inserted once.
inline const char *const insAnafEfactMsg =
    "INSERT INTO anaf_e_fact_msg (data_doc, tip_doc, nr_doc, id_mesaj, mesaj, mesaj_detalii, mesaj_tip,"
    " mesaj_semnatura, mesaj_data, index_incarcare, mesaj_zip)"
    " SELECT DISTINCT v.data_doc_kesp, v.tip_doc_kesp, v.nr_doc_kesp, v.msg_id, v.msg_factura_xml, v.msg_detalii,"
    " v.msg_tip, v.msg_semnatura_xml, v.msg_data_creare, v.msg_index_incarcare, v.msg_zip"
    " FROM view_anaf_e_fact_msg_toate_extins v"
    " JOIN anaf_e_fact a ON (v.data_doc_xml = a.data_doc AND v.nr_doc_xml = a.nr_doc)"
    " OR (v.data_doc_kesp = a.data_doc AND v.nr_doc_kesp = a.nr_doc)"
    " LEFT OUTER JOIN anaf_e_fact_msg m ON v.msg_data_creare = m.mesaj_data AND v.msg_id = m.id_mesaj"
    " WHERE v.msg_tip IN ('FACTURA TRIMISA', 'ERORI FACTURA') AND m.id_mesaj IS NULL"
    " AND v.data_doc_kesp IS NOT NULL AND v.tip_doc_kesp IS NOT NULL AND v.nr_doc_kesp IS NOT NULL";

} // namespace spvfiling
