-- The web kitchen's tables (run by the configuration's "Stwórz bazę danych"
-- in the database it names; existing tables are made anew, their rows lost).
-- The module inserts and deletes rows only; the web application reads them.
SET NAMES utf8mb4;

DROP TABLE IF EXISTS Produkty;
DROP TABLE IF EXISTS Zamowienia;

-- One row per order; an order sent again meets its row by the unique key.
CREATE TABLE Zamowienia (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  id_firmy VARCHAR(30) NOT NULL,
  lic VARCHAR(10) NOT NULL,
  data_zam DATE NULL,
  nrzamowienia INT NOT NULL DEFAULT 0,
  status_zam INT NOT NULL DEFAULT 0,
  Ident_dok BIGINT NOT NULL DEFAULT 0,
  nazwa_operatora VARCHAR(40) NOT NULL DEFAULT '',
  UNIQUE KEY zamowienie (id_firmy, lic, Ident_dok),
  KEY dzien (id_firmy, lic, data_zam)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per item (or change of an item's quantity) sent to the kitchen.
CREATE TABLE Produkty (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  id_firmy VARCHAR(30) NOT NULL,
  lic VARCHAR(10) NOT NULL,
  data_zam DATE NULL,
  godz VARCHAR(8) NOT NULL DEFAULT '',
  nazwa_towaru VARCHAR(120) NOT NULL DEFAULT '',
  symbol_towaru VARCHAR(16) NOT NULL DEFAULT '',
  ilosc_zlecona_kuchni INT NOT NULL DEFAULT 0,
  jedn_miary VARCHAR(5) NOT NULL DEFAULT '',
  stan INT NOT NULL DEFAULT 0,
  nrdania INT NOT NULL DEFAULT 0,
  data_realizacji DATE NULL,
  godz_realizacji VARCHAR(8) NOT NULL DEFAULT '',
  nrsali INT NOT NULL DEFAULT 0,
  nrstolika INT NOT NULL DEFAULT 0,
  nroperatora INT NOT NULL DEFAULT 0,
  nrzamowienia INT NOT NULL DEFAULT 0,
  uwagi VARCHAR(40) NOT NULL DEFAULT '',
  czas_przygotowania INT NOT NULL DEFAULT 0,
  masa_wprowadzona_przez_kucharza INT NOT NULL DEFAULT 0,
  nrmag INT NOT NULL DEFAULT 0,
  Identyfikar INT NOT NULL DEFAULT 0,
  flagi_towaru INT NOT NULL DEFAULT 0,
  drukarki_kuchenne INT NOT NULL DEFAULT 0,
  Ident_dok BIGINT NOT NULL DEFAULT 0,
  nrtowaru INT NOT NULL DEFAULT 0,
  dodatek INT NOT NULL DEFAULT 0,
  minutnik INT NOT NULL DEFAULT 0,
  status_w_zamowieniu INT NOT NULL DEFAULT 0,
  status_zamowienia BIGINT NOT NULL DEFAULT 0,
  KEY dzien (id_firmy, lic, data_zam),
  KEY zamowienie (Ident_dok)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
