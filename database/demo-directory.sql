-- Demo companies of the directory. Both point at the local company database; pg-local keeps
-- their port in step with the local server. psql variable: company_db.

INSERT INTO m_firma (nume_firma, ip, port, db_name, activ, m_site, pw_hash_type) VALUES
    ('Demo',       '127.0.0.1', 5432, :'company_db', true, false, 'HashSHA2'),
    ('Demo Plain', '127.0.0.1', 5432, :'company_db', true, false, NULL);
