-- Sample data of the demo's embedded database: fifty customers and their
-- orders. Values are computed, so every set-up creates the same rows.
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE CUSTOMER (
  ID INTEGER PRIMARY KEY,
  NAME VARCHAR(40) NOT NULL,
  CITY VARCHAR(30),
  BALANCE DECIMAL(10,2),
  SINCE DATE
);

CREATE TABLE ORDERS (
  ID INTEGER PRIMARY KEY,
  CUSTOMER_ID INTEGER NOT NULL REFERENCES CUSTOMER(ID),
  ORDERED DATE NOT NULL,
  AMOUNT DECIMAL(10,2) NOT NULL,
  NOTE VARCHAR(200)
);

WITH RECURSIVE
  n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50),
  first(k, name) AS (VALUES (0, 'Anna'), (1, 'Bruno'), (2, 'Carla'), (3, 'Dmitri'), (4, 'Elif'),
                            (5, 'Farid'), (6, 'Greta'), (7, 'Hugo'), (8, 'Ines'), (9, 'Jonas')),
  last(k, name) AS (VALUES (0, 'Berger'), (1, 'Costa'), (2, 'Dubois'), (3, 'Eriksen'), (4, 'Fischer'),
                           (5, 'Novak')),
  city(k, name) AS (VALUES (0, 'Lisbon'), (1, 'Lyon'), (2, 'Graz'), (3, 'Turku'), (4, 'Porto'),
                           (5, 'Brno'), (6, 'Ghent'))
INSERT INTO CUSTOMER (ID, NAME, CITY, BALANCE, SINCE)
SELECT n.i,
       first.name || ' ' || last.name,
       CASE WHEN n.i % 11 = 0 THEN NULL ELSE city.name END,
       round(((n.i * 7919) % 200000) / 100.0 - 250, 2),
       date('2015-01-01', '+' || ((n.i * 97) % 3650) || ' days')
  FROM n
  JOIN first ON first.k = n.i % 10
  JOIN last ON last.k = (n.i / 10) % 6
  JOIN city ON city.k = n.i % 7;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)
INSERT INTO ORDERS (ID, CUSTOMER_ID, ORDERED, AMOUNT, NOTE)
SELECT i,
       1 + (i * 37) % 50,
       date('2023-01-01', '+' || ((i * 53) % 700) || ' days'),
       round(((i * 4111) % 90000) / 100.0 + 5, 2),
       CASE WHEN i % 9 = 0 THEN 'express delivery' WHEN i % 13 = 0 THEN 'gift wrapped' END
  FROM n;

COMMIT;
