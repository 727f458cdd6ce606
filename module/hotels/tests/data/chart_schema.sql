-- The hotel database's objects the module calls, in the project's own form
-- for MariaDB: database dbo, the persons of a room (a procedure in place of
-- the table function), the charges table and the two procedures. Every
-- statement may run again.
CREATE DATABASE IF NOT EXISTS dbo CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS dbo.konta (
  id_konta INT NULL,
  nazwa VARCHAR(250) NULL,
  pokoj VARCHAR(20) NOT NULL,
  blad_scalania TINYINT NOT NULL DEFAULT 0,
  KEY (pokoj)
) ENGINE=InnoDB;
CREATE TABLE IF NOT EXISTS dbo.obciaz (
  id INT AUTO_INCREMENT PRIMARY KEY,
  nr DOUBLE, konto INT, rodzaj INT, nazwa VARCHAR(250), pkwiu VARCHAR(20), nazwa2 VARCHAR(250), jm VARCHAR(10),
  ilosc DOUBLE, vat VARCHAR(10), cena DOUBLE, znacznik VARCHAR(5), stanowisko DOUBLE, ident_dok DOUBLE, opis VARCHAR(50),
  scalone INT NOT NULL DEFAULT 0,
  KEY (konto)
) ENGINE=InnoDB;
DELIMITER ;;
CREATE PROCEDURE IF NOT EXISTS dbo.KontaWpokoju(IN p_pokoj VARCHAR(20))
  SELECT id_konta, nazwa FROM dbo.konta WHERE pokoj = p_pokoj ORDER BY id_konta;;
CREATE PROCEDURE IF NOT EXISTS dbo.edytujObciazenie2(
  IN a1 INT, IN a2 INT, IN a3 INT, IN a4 INT, IN a5 VARCHAR(250), IN a6 VARCHAR(20), IN a7 VARCHAR(250),
  IN a8 VARCHAR(10), IN a9 INT, IN a10 DOUBLE, IN a11 VARCHAR(10), IN a12 DOUBLE,
  IN a13 INT, IN a14 INT, IN a15 INT, IN a16 INT, IN a17 INT, IN a18 INT, IN a19 INT, IN a20 INT, IN a21 INT,
  IN a22 INT, IN a23 INT, IN a24 VARCHAR(5), IN a25 INT, IN a26 INT, IN a27 INT, IN a28 INT, IN a29 INT,
  INOUT a30 DOUBLE, IN a31 INT, IN a32 DOUBLE, IN a33 DOUBLE, IN a34 INT, IN a35 INT, IN a36 VARCHAR(50))
BEGIN
  IF a5 = 'Odmowa' THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'obciazenie odrzucone';
  END IF;
  INSERT INTO dbo.obciaz (nr, konto, rodzaj, nazwa, pkwiu, nazwa2, jm, ilosc, vat, cena, znacznik, stanowisko,
                          ident_dok, opis)
    VALUES (a30, a2, a3, a5, a6, a7, a8, a10, a11, a12, a24, a32, a33, a36);
  SET a30 = LAST_INSERT_ID();
END;;
-- The merge of similar charges marks the account's charges (the hotel
-- system's own merge is not ours to copy); an account marked so refuses.
CREATE PROCEDURE IF NOT EXISTS dbo.ScalObciazeniaPodobne(IN a1 INT, IN p_konto INT, IN a3 INT, IN a4 INT, IN a5 INT,
                                                         INOUT wynik DOUBLE)
BEGIN
  IF EXISTS (SELECT 1 FROM dbo.konta WHERE id_konta = p_konto AND blad_scalania = 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'scalanie nieudane';
  END IF;
  UPDATE dbo.obciaz SET scalone = scalone + 1 WHERE konto = p_konto;
  SET wynik = ROW_COUNT();
END;;
DELIMITER ;
