-- Adds the company table to a database made before it existed: the company's details printed
-- at the head of vouchers and statements. Safe to run again. Run it as a user who may create
-- tables, for example: mariadb tamsaron < data/upgrade/001-company.sql
CREATE TABLE IF NOT EXISTS company (
  company_id      INT NOT NULL DEFAULT 1,
  company_name    VARCHAR(200) NOT NULL,
  company_address VARCHAR(500) DEFAULT NULL,
  tax_id          VARCHAR(20)  DEFAULT NULL,
  phone           VARCHAR(50)  DEFAULT NULL,
  PRIMARY KEY (company_id),
  CONSTRAINT company_one_row CHECK (company_id = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
