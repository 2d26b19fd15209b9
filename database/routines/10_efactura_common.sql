-- Helpers shared by the e-invoice (UBL 2.1, CIUS-RO) and e-Transport generators: identifiers,
-- addresses and amounts written the way ANAF's validation wants them.

-- A fiscal code as written on documents: upper case, without blanks ("RO 12345674" -> "RO12345674").
CREATE OR REPLACE FUNCTION o_efact_cod_fiscal(pcod text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT nullif(upper(regexp_replace(coalesce(pcod, ''), '\s', '', 'g')), '')
$$;

-- The VAT identifier of a party: its fiscal code with the ISO 3166-1 country prefix that EN 16931
-- requires; a code that already starts with two letters keeps them.
CREATE OR REPLACE FUNCTION o_efact_cod_tva(pcod text, ptara text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN c IS NULL THEN NULL
                WHEN c ~ '^[A-Z]{2}' THEN c
                ELSE upper(coalesce(nullif(trim(ptara), ''), 'RO')) || c END
    FROM (SELECT o_efact_cod_fiscal(pcod) AS c) x
$$;

-- The legal registration identifier of a party: a Romanian code without its "RO" prefix (CUI or
-- CNP); a foreign code as written.
CREATE OR REPLACE FUNCTION o_efact_cod_legal(pcod text, ptara text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN upper(coalesce(nullif(trim(ptara), ''), 'RO')) = 'RO' AND c ~ '^RO[0-9]'
                THEN substr(c, 3) ELSE c END
    FROM (SELECT o_efact_cod_fiscal(pcod) AS c) x
$$;

-- Country subdivision of ISO 3166-2:RO ("RO-CJ", "RO-B") for Romanian addresses; NULL elsewhere.
CREATE OR REPLACE FUNCTION o_efact_judet_iso(ptara text, pjudet text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN upper(coalesce(nullif(trim(ptara), ''), 'RO')) = 'RO' AND nullif(trim(pjudet), '') IS NOT NULL
                THEN 'RO-' || upper(trim(pjudet)) END
$$;

-- The city of an address. In Bucharest (county "B") ANAF wants "SECTOR1" to "SECTOR6": taken from
-- the sector number when given, else from a locality written "Sector 3", "sector3" or "SECTOR3".
CREATE OR REPLACE FUNCTION o_efact_localitate(ptara text, pjudet text, plocalitate text, psector text)
RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
        WHEN o_efact_judet_iso(ptara, pjudet) = 'RO-B' AND trim(coalesce(psector, '')) ~ '^[1-6]$'
            THEN 'SECTOR' || trim(psector)
        WHEN o_efact_judet_iso(ptara, pjudet) = 'RO-B' AND plocalitate ~* '^\s*sector(ul)?\s*[1-6]\s*$'
            THEN 'SECTOR' || substring(plocalitate FROM '[1-6]')
        ELSE nullif(trim(plocalitate), '') END
$$;

-- An amount with exactly two decimals, as every UBL amount but the unit price must be.
CREATE OR REPLACE FUNCTION o_efact_suma(pval numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT to_char(round(pval, 2), 'FM999999999999990.00')
$$;

-- A quantity, a unit price or a rate without trailing zeros ("100.000" -> "100", "1.0500" -> "1.05").
CREATE OR REPLACE FUNCTION o_efact_numar(pval numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT trim_scale(pval)::text
$$;

-- A UBL party (cac:Party) with postal address, tax scheme, legal entity and contact. Elements whose
-- value is NULL or blank are left out. pcod_tva NULL leaves out the tax scheme (a party outside VAT,
-- or an invoice under category "O", which must not carry VAT identifiers).
CREATE OR REPLACE FUNCTION o_efact_party(
    pnume text, pcod_tva text, pcod_legal text, pinfo_legala text,
    ptara text, pjudet text, plocalitate text, pstrada text, pcod_postal text,
    pcontact text, ptelefon text, pemail text)
RETURNS xml
LANGUAGE sql IMMUTABLE AS $$
    SELECT xmlelement(name "cac:Party",
        xmlelement(name "cac:PostalAddress",
            xmlforest(nullif(trim(pstrada), '')     AS "cbc:StreetName",
                      nullif(trim(plocalitate), '') AS "cbc:CityName",
                      nullif(trim(pcod_postal), '') AS "cbc:PostalZone",
                      o_efact_judet_iso(ptara, pjudet) AS "cbc:CountrySubentity"),
            xmlelement(name "cac:Country",
                xmlelement(name "cbc:IdentificationCode", upper(coalesce(nullif(trim(ptara), ''), 'RO'))))),
        CASE WHEN pcod_tva IS NOT NULL THEN
            xmlelement(name "cac:PartyTaxScheme",
                xmlelement(name "cbc:CompanyID", pcod_tva),
                xmlelement(name "cac:TaxScheme", xmlelement(name "cbc:ID", 'VAT')))
        END,
        xmlelement(name "cac:PartyLegalEntity",
            xmlelement(name "cbc:RegistrationName", pnume),
            xmlforest(pcod_legal AS "cbc:CompanyID",
                      nullif(trim(pinfo_legala), '') AS "cbc:CompanyLegalForm")),
        CASE WHEN coalesce(nullif(trim(pcontact), ''), nullif(trim(ptelefon), ''), nullif(trim(pemail), '')) IS NOT NULL THEN
            xmlelement(name "cac:Contact",
                xmlforest(nullif(trim(pcontact), '') AS "cbc:Name",
                          nullif(trim(ptelefon), '') AS "cbc:Telephone",
                          nullif(trim(pemail), '')   AS "cbc:ElectronicMail"))
        END)
$$;
