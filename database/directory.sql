-- The company directory (kesp_mob): which server and database serve a company, and how its
-- operators' passwords are stored.

CREATE TABLE m_firma (
    nume_firma   varchar(200) PRIMARY KEY,
    ip           text,          -- host of the company's database server
    port         integer,
    db_name      text,          -- the company's database on that server
    activ        boolean NOT NULL DEFAULT true,
    m_site       boolean NOT NULL DEFAULT false,
    pw_hash_type varchar(23)    -- "HashSHA2": operators' passwords are stored as SHA-256 hex digests
);
