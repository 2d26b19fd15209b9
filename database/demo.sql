-- Demo data of the local company database: the company, its operators and their rights, partners,
-- about sixty self-billed documents over the last 90 days (dates relative to the day of loading),
-- documents that the workbench must not list, and OAuth2 clients known to the local sandbox.

-- Operators. Company "Demo" stores SHA-256 digests, company "Demo Plain" plain passwords; both
-- companies live in this database, so each operator's password is stored the way of "their" company.
INSERT INTO emitent (emitent, emitent_corect, operator_parola, eu_punct_lucru, functie, em_email_adr) VALUES
    ('ana',   'Ana Popescu',    encode(sha256(convert_to('demo', 'UTF8')), 'hex'),  'Sediu',      'Contabil',   'ana@demo.example'),
    ('ion',   'Ion Ionescu',    'ion',                                              'Depozit Nord', 'Operator', 'ion@demo.example'),
    ('maria', 'Maria Dinu',     encode(sha256(convert_to('maria', 'UTF8')), 'hex'), 'Sediu',      'Operator',   NULL),
    ('vlad',  'Vlad Stan',      encode(sha256(convert_to('', 'UTF8')), 'hex'),      'Sediu',      'Operator',   NULL),
    ('Ana',   'Ana (alt cont)', encode(sha256(convert_to('Demo', 'UTF8')), 'hex'),  'Sediu',      'Operator',   NULL);

INSERT INTO aplicatie_mob (aplicatie_mob, activ, obs) VALUES
    ('Tarvokin',  true,  'Facturi in numele furnizorilor si e-Factura'),
    ('KespMobil', false, 'Aplicatia mobila, oprita');

-- maria may run only the mobile application; vlad (empty password) may run Tarvokin.
INSERT INTO aplicatie_mob_emitent (aplicatie_mob, emitent, rol) VALUES
    ('Tarvokin',  'ana',   'admin'),
    ('Tarvokin',  'ion',   'operator'),
    ('Tarvokin',  'vlad',  'operator'),
    ('Tarvokin',  'Ana',   'operator'),
    ('KespMobil', 'maria', 'operator');

INSERT INTO eu (cod_cci, atribut_fiscal, tip_societate, reg_comert_jud, reg_comert_nr, reg_comert_data,
                eu, eu_sediu, tara, localit, judet, adresa, strada, nr_strada, sector, cod_postal_adresa,
                telefon, email_adr, web_adr, eu_cui, eu_cif, eu_reprezentant_legal, cod_caen,
                jas_ip, mod_plata_tva, cont_iban, banca)
VALUES ('RO 12345674', 'RO', 'SRL', 'J40', '1234', DATE '2010-03-15',
        'Demo Agro Distributie SRL', 'Bucuresti', 'RO', 'SECTOR3', 'B',
        'Str. Fabrica de Glucoza nr. 11', 'Fabrica de Glucoza', '11', '3', '030167',
        '0211234567', 'office@demo.example', 'demo.example', '12345674', 'RO12345674', 'Ana Popescu', '4621',
        '127.0.0.1:443', 'normal', 'RO49AAAA1B31007593840000', 'Banca Demo');

INSERT INTO data_list (data_incep, data_sf, moneda_raportare, curs_raportare)
VALUES (date_trunc('month', current_date)::date, current_date, 'RON', 1);

-- Partners: legal and natural persons, Romanian and foreign. Names carry the characters that the
-- invoice XML must escape and keep.
INSERT INTO partener (partener, cod_cci, reg_com, da_nu_persoana_juridica, da_nu_bugetar, da_nu_platitor_tva,
                      data_e_fact, adr_cod_iso_tara, adr_judet, adr_localitate, adr_strada, adr_cod_postal,
                      email_adr, telefon, cont_iban, banca) VALUES
    ('Agro & Co SRL',               'RO 23456783', 'J12/345/2015',  true,  false, true,  DATE '2024-01-01', 'RO', 'CJ', 'Cluj-Napoca',    'Str. Fabricii nr. 5',             '400632', 'office@agroco.example',   '0264111222', 'RO66BACX0000001234567890', 'Banca Transilvania'),
    ('Ferma "Izvorul" <Nord> SRL',  'RO18547290',  'J05/77/2011',   true,  false, true,  DATE '2024-01-01', 'RO', 'BH', 'Oradea',         'Calea Aradului nr. 120',          '410223', NULL,                      NULL,         'RO09BRDE050SV12345678900', 'BRD'),
    ('Cereale Bărăgan SA',          'RO 3378912',  'J21/12/1991',   true,  false, true,  DATE '2024-01-01', 'RO', 'IL', 'Slobozia',       'Șoseaua Națională nr. 2',         '920009', 'contact@baragan.example', '0243222333', 'RO42RNCB0123456789012345', 'BCR'),
    ('Lactate Țărănești SRL',       '30912244',    'J22/1402/2012', true,  false, false, DATE '2024-01-01', 'RO', 'IS', 'Iași',           'Str. Păcurari nr. 38',            '700511', NULL,                      NULL,         NULL,                        NULL),
    ('Metal Recycling Ilfov SRL',   'RO14399840',  'J23/998/2008',  true,  false, true,  DATE '2024-01-01', 'RO', 'IF', 'Popești-Leordeni','Str. Depozitelor nr. 3',         '077160', NULL,                      '0213334444', 'RO12INGB0000999901234567', 'ING Bank'),
    ('Lemn Carpați SRL',            'RO 6859662',  'J08/455/1995',  true,  false, true,  DATE '2024-01-01', 'RO', 'BV', 'Brașov',         'Str. Zizinului nr. 110',          '500407', NULL,                      NULL,         NULL,                        NULL),
    ('Legume Sector 6 SRL',         'RO37029513',  'J40/5521/2017', true,  false, true,  DATE '2024-01-01', 'RO', 'B',  'SECTOR6',        'Bd. Iuliu Maniu nr. 7',           '061072', NULL,                      NULL,         NULL,                        NULL),
    ('Primăria Comunei Florești',   '4485391',     NULL,            true,  true,  false, DATE '2024-01-01', 'RO', 'CJ', 'Florești',       'Str. Avram Iancu nr. 170',        '407280', NULL,                      NULL,         NULL,                        NULL),
    ('Popescu Gheorghe',            '1680512123456', NULL,          false, false, false, NULL,              'RO', 'TM', 'Timișoara',      'Str. Gării nr. 9',                '300006', NULL,                      NULL,         NULL,                        NULL),
    ('Ionescu Maria',               '2750923345678', NULL,          false, false, false, NULL,              'RO', 'DJ', 'Craiova',        'Str. Unirii nr. 44',              '200585', NULL,                      NULL,         NULL,                        NULL),
    ('Stănescu Ștefan',             '1820315400123', NULL,          false, false, false, NULL,              'RO', 'B',  'SECTOR2',        'Str. Maica Domnului nr. 12',      '023725', NULL,                      NULL,         NULL,                        NULL),
    ('Dumitru Vasile PFA',          '29876543',    'F39/12/2019',   true,  false, false, DATE '2024-03-01', 'RO', 'VN', 'Focșani',        'Str. Cuza Vodă nr. 55',           '620034', NULL,                      NULL,         NULL,                        NULL),
    ('Radu Elena Întreprindere Individuală', '40123987', 'F33/88/2020', true, false, false, DATE '2024-03-01', 'RO', 'SV', 'Suceava',    'Str. Ștefan cel Mare nr. 1',      '720004', NULL,                      NULL,         NULL,                        NULL),
    ('Holzhandel Bayern GmbH',      'DE811234567', 'HRB 12345',     true,  false, true,  NULL,              'DE', NULL, 'München',        'Landsberger Straße 155',          '80687',  NULL,                      NULL,         'DE89370400440532013000',    'Commerzbank'),
    ('Gabona Kft.',                 'HU12345678',  NULL,            true,  false, true,  NULL,              'HU', NULL, 'Szeged',         'Kossuth Lajos sugárút 12',        '6724',   NULL,                      NULL,         NULL,                        NULL),
    ('Zemedelie EOOD',              'BG123456789', NULL,            true,  false, true,  NULL,              'BG', NULL, 'Ruse',           'ul. Aleksandrovska 20',           '7000',   NULL,                      NULL,         NULL,                        NULL),
    ('Müller Hans',                 'DE-PERS-0042', NULL,           false, false, false, NULL,              'DE', NULL, 'Passau',         'Bahnhofstraße 3',                 '94032',  NULL,                      NULL,         NULL,                        NULL),
    ('Apicola D''Or SRL',           'RO 41236547', 'J26/301/2019',  true,  false, true,  DATE '2024-01-01', 'RO', 'MS', 'Târgu Mureș',    'Str. Voinicenilor nr. 8',         '540252', NULL,                      NULL,         NULL,                        NULL);

-- Articles bought in the suppliers' names: name, unit code, unit price (RON), VAT rate.
CREATE TEMP TABLE demo_articol (k int PRIMARY KEY, articol text, cod text, um text, pret numeric, cota numeric);
INSERT INTO demo_articol VALUES
    (0, 'Grâu panificație',           'GRAU01', 'KGM', 1.0500, 11),
    (1, 'Porumb boabe',               'POR01',  'KGM', 0.8900, 11),
    (2, 'Lapte crud de vacă',         'LAP01',  'LTR', 2.1000, 11),
    (3, 'Deșeuri fier vechi',         'FIER01', 'KGM', 1.3500, 21),
    (4, 'Cherestea rășinoase',        'CHER01', 'MTQ', 980.0000, 21),
    (5, 'Miere de salcâm',            'MIER01', 'KGM', 28.5000, 11),
    (6, 'Cartofi "Bintje" <calibru 1>', 'CART01', 'KGM', 1.7000, 11),
    (7, 'Servicii transport & manipulare', 'SERV01', 'H87', 350.0000, 21);

-- Self-billed documents that the workbench lists: "Autofacturare" (any number) and "Contracte"
-- whose number starts with "DA". Partner i of the sorted list; foreign partners invoice in EUR.
CREATE TEMP TABLE demo_partener AS
    SELECT row_number() OVER (ORDER BY partener) - 1 AS k, partener, adr_cod_iso_tara
    FROM partener;

INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, partener_punct_lucru, moneda, curs,
                 data_listare, emitent, data_scadenta, obs)
SELECT current_date - (i * 3) / 2,
       'FactFI',
       CASE WHEN i = 12 THEN 'DA/12'  -- numbers with a slash are common
            WHEN i % 3 = 0 THEN 'DA' || lpad(i::text, 5, '0') ELSE 'AF' || lpad((1000 + i)::text, 6, '0') END,
       CASE WHEN i % 3 = 0 THEN 'Contracte' ELSE 'Autofacturare' END,
       p.partener,
       CASE WHEN i % 5 = 0 THEN 'Punct de lucru 2' END,
       CASE WHEN p.adr_cod_iso_tara = 'RO' THEN 'RON' ELSE 'EUR' END,
       CASE WHEN p.adr_cod_iso_tara = 'RO' THEN 1 ELSE 4.9750 END,
       (current_date - (i * 3) / 2) + time '10:15' + (i || ' minutes')::interval,
       CASE WHEN i % 4 = 0 THEN 'ion' ELSE 'ana' END,
       current_date - (i * 3) / 2 + 30,
       NULL
FROM generate_series(1, 60) AS i
JOIN demo_partener p ON p.k = (i * 7) % (SELECT count(*) FROM demo_partener);

-- One listed document whose partner has no partener row.
INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda, curs, data_listare, emitent, data_scadenta)
VALUES (current_date - 5, 'FactFI', 'AF009999', 'Autofacturare', 'Furnizor Fara Fisa SRL', 'RON', 1,
        (current_date - 5) + time '09:00', 'ana', current_date + 25);

-- Documents that must not be listed: another document type, "Contracte" numbers not starting with
-- "DA" (lower case included), and another kind of FactFI.
INSERT INTO doc (data_doc, tip_doc, nr_doc, tip_doc_fel, partener, moneda, curs, data_listare, emitent, data_scadenta)
VALUES (current_date - 2,  'FactCL', 'CL000101', 'Autofacturare', 'Agro & Co SRL',        'RON', 1, current_date - 2,  'ana', current_date + 28),
       (current_date - 10, 'FactCL', 'DA90001',  'Contracte',     'Cereale Bărăgan SA',   'RON', 1, current_date - 10, 'ana', current_date + 20),
       (current_date - 3,  'FactFI', 'CT00077',  'Contracte',     'Lemn Carpați SRL',     'RON', 1, current_date - 3,  'ana', current_date + 27),
       (current_date - 4,  'FactFI', 'da00078',  'Contracte',     'Lemn Carpați SRL',     'RON', 1, current_date - 4,  'ana', current_date + 26),
       (current_date - 6,  'FactFI', 'Da00079',  'Contracte',     'Popescu Gheorghe',     'RON', 1, current_date - 6,  'ana', current_date + 24),
       (current_date - 7,  'FactFI', 'NF00080',  'Normala',       'Agro & Co SRL',        'RON', 1, current_date - 7,  'ana', current_date + 23),
       (current_date - 8,  'FactFI', 'AF00081',  'autofacturare', 'Agro & Co SRL',        'RON', 1, current_date - 8,  'ana', current_date + 22);

-- Lines: one to four per document. Suppliers that do not pay VAT invoice outside its scope; foreign
-- suppliers' lines carry EUR prices under reverse charge.
INSERT INTO doc_linii (data_doc, tip_doc, nr_doc, nr_linie, articol, cod_articol, um, cantitate, pret_mon,
                       cota_tva, categorie_tva, motiv_scutire)
SELECT d.data_doc, d.tip_doc, d.nr_doc, l.n, a.articol, a.cod, a.um,
       CASE WHEN a.um = 'KGM' OR a.um = 'LTR' THEN 100 * (1 + (d.n * 7 + l.n * 13) % 40)
            WHEN a.um = 'MTQ' THEN 1 + (d.n + l.n) % 12 + 0.5
            ELSE 1 + (d.n + l.n) % 3 END,
       round(a.pret / d.curs::numeric, 4),
       CASE WHEN NOT coalesce(pa.da_nu_platitor_tva, true) OR coalesce(pa.adr_cod_iso_tara, 'RO') <> 'RO' THEN 0
            ELSE a.cota END,
       CASE WHEN NOT coalesce(pa.da_nu_platitor_tva, true) THEN 'O'
            WHEN coalesce(pa.adr_cod_iso_tara, 'RO') <> 'RO' THEN 'AE'
            ELSE 'S' END,
       CASE WHEN NOT coalesce(pa.da_nu_platitor_tva, true) THEN 'Furnizor neplătitor de TVA'
            WHEN coalesce(pa.adr_cod_iso_tara, 'RO') <> 'RO' THEN 'Taxare inversă' END
FROM (SELECT doc.*, row_number() OVER (ORDER BY data_doc, nr_doc) AS n FROM doc) d
LEFT JOIN partener pa ON pa.partener = d.partener
CROSS JOIN LATERAL generate_series(1, 1 + (d.n % 4)::int) AS l(n)
JOIN demo_articol a ON a.k = (d.n * 3 + l.n * 5) % 8;

-- Totals as the invoice states them: net per line rounded to the cent, VAT per rate on the rate's
-- net sum, rounded to the cent.
UPDATE doc SET val_mon_marfa = t.marfa, val_mon_tva = t.tva, val_mon = t.marfa + t.tva
FROM (SELECT data_doc, tip_doc, nr_doc, sum(net) AS marfa, sum(round(net * cota / 100, 2)) AS tva
      FROM (SELECT data_doc, tip_doc, nr_doc, cota_tva AS cota, categorie_tva,
                   sum(round(cantitate * pret_mon, 2)) AS net
            FROM doc_linii GROUP BY data_doc, tip_doc, nr_doc, cota_tva, categorie_tva) r
      GROUP BY data_doc, tip_doc, nr_doc) t
WHERE (doc.data_doc, doc.tip_doc, doc.nr_doc) = (t.data_doc, t.tip_doc, t.nr_doc);

-- A few documents carry optional e-invoice references.
INSERT INTO doc_efact (data_doc, tip_doc, nr_doc, ref_cumparator_bt10, ref_contract_bt12, ref_comanda_bt13,
                       termeni_de_plata_bt20, cump_punct_contact_bt56, cump_tel_contact_bt57, cump_email_contact_bt58)
SELECT data_doc, tip_doc, nr_doc, 'REF-' || nr_doc, 'Contract cadru 12/2026', 'CMD ' || right(nr_doc, 3),
       'Plata la 30 de zile de la receptie', 'Ana Popescu', '0721000111', 'ana@demo.example'
FROM doc WHERE tip_doc = 'FactFI' AND tip_doc_fel = 'Contracte' AND nr_doc LIKE 'DA%'
ORDER BY data_doc DESC LIMIT 4;

-- OAuth2: the clients and tokens that the local sandbox knows. ana may use e-Factura and
-- e-Transport; ion e-Factura; maria's mapping names a client that does not exist.
INSERT INTO oauth2_client (cid, cs, at, rt, emitent, obs) VALUES
    ('66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef', 'e121e112afb09be95fcf68dae433928f39f8d319e920fb85b806aea804de827f',
     'tvk-demo-at-ana', 'tvk-demo-rt-ana', 'ana', 'sandbox'),
    ('0f15809e504d17b2a3fa58afe9f8224026ea26b7148a3a3d', 'e0518d6c048af97a5b4b5262d2c0bb9819815824cef47d23aa700d3355e43057',
     'tvk-demo-at-ion', 'tvk-demo-rt-ion', 'ion', 'sandbox');

INSERT INTO oauth2_client_serviciu_em (emitent, serviciu, cid) VALUES
    ('ana',   'eFact',   '66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef'),
    ('ana',   'eTransp', '66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef'),
    ('ion',   'eFact',   '0f15809e504d17b2a3fa58afe9f8224026ea26b7148a3a3d'),
    ('maria', 'eFact',   'ffffffffffffffffffffffffffffffffffffffffffffffff');

-- The application's own registration; the callback address is the local sandbox's receiver,
-- set again by ./run when the sandbox starts on other ports.
INSERT INTO oauth2_api_anaf_kesp (cid, cs, cbu) VALUES
    ('66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef', 'e121e112afb09be95fcf68dae433928f39f8d319e920fb85b806aea804de827f',
     'https://127.0.0.1:50000/AnafApi/v1/CallBack');

-- Client certificates issued by the sandbox's qualified authority (serial numbers in upper-case
-- hexadecimal, as OpenSSL prints them).
INSERT INTO digital_certif (serial_no, descriere, emitent) VALUES
    ('1A2B3C4D01', 'Certificat calificat ana', 'ana'),
    ('1A2B3C4D02', 'Certificat calificat ion', 'ion');

-- e-Transport data: the goods' tariff codes, the weight of lines not counted in kilograms, and the
-- vehicles with which the operators fetch the goods.
UPDATE doc_linii SET cod_tarifar = CASE cod_articol WHEN 'GRAU01' THEN '10019900' WHEN 'POR01' THEN '10059000'
                                                    WHEN 'LAP01' THEN '04012099' WHEN 'FIER01' THEN '72044910'
                                                    WHEN 'CHER01' THEN '44071098' WHEN 'MIER01' THEN '04090000'
                                                    WHEN 'CART01' THEN '07019050' END,
                     greutate_kg = CASE um WHEN 'LTR' THEN round(cantitate * 1.03, 3)
                                           WHEN 'MTQ' THEN round(cantitate * 550, 3) END;
UPDATE emitent SET transport_mijloc = 'Auto', transport_nr = CASE emitent WHEN 'ana' THEN 'B 123 TVK' ELSE 'IF-07-KSP' END
WHERE emitent IN ('ana', 'ion');
