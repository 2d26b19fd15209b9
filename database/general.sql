-- The general directory (kesp_gen): addresses of outside web services by name.

CREATE TABLE servicii_web_anaf (
    serviciu_web          varchar(100) PRIMARY KEY,
    base_url_serviciu_web text
);
