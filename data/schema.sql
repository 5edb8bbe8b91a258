-- Tamsaron database: five tables and the optional company table. Loaded by the project's
-- scripts and tests; the program itself never runs DDL. Loads on MariaDB 10.11 and MySQL 8 alike.
-- An older database gets the later tables from the files in data/upgrade/.

CREATE TABLE projects (
  project_id            INT NOT NULL AUTO_INCREMENT,
  project_code          VARCHAR(50)  NOT NULL,
  project_name          VARCHAR(200) NOT NULL,
  client_name           VARCHAR(100) NOT NULL,
  project_value         DECIMAL(18,4) NOT NULL,
  start_date            DATE NOT NULL,
  end_date              DATE NOT NULL,
  management_value      DECIMAL(18,4) NOT NULL,
  received_value        DECIMAL(18,4) NOT NULL,
  waiting_receive_value DECIMAL(18,4) NOT NULL,
  project_balance       DECIMAL(18,4) NOT NULL,
  closed_project        BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (project_id),
  KEY projects_code (project_code),
  KEY projects_closed (closed_project)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE receive (
  receive_id    INT NOT NULL AUTO_INCREMENT,
  project_id    INT NOT NULL,
  receive_date  DATE DEFAULT NULL,
  receive_value DECIMAL(18,4) DEFAULT NULL,
  receive_user  VARCHAR(50)  DEFAULT NULL,
  receive_text  VARCHAR(255) DEFAULT NULL,
  PRIMARY KEY (receive_id),
  -- The ledger's range and the project list's sums both read this index alone.
  KEY receive_project_date (project_id, receive_date, receive_value)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE payments (
  pay_id      INT NOT NULL AUTO_INCREMENT,
  project_id  INT NOT NULL,
  pay_to      VARCHAR(100) NOT NULL,
  pay_date    DATE NOT NULL,
  pay_detail  VARCHAR(255) NOT NULL,
  pay_value   DECIMAL(18,4) NOT NULL,
  pay_user    VARCHAR(100) DEFAULT NULL,
  draw_ref_no VARCHAR(100) DEFAULT NULL,
  pay_type    INT DEFAULT NULL,
  category    INT DEFAULT NULL,
  PRIMARY KEY (pay_id),
  KEY payments_project_date (project_id, pay_date, pay_value)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE category (
  cate_id  INT NOT NULL AUTO_INCREMENT,
  category VARCHAR(100) NOT NULL,
  PRIMARY KEY (cate_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE payment_type (
  payment_type_id   INT NOT NULL,
  payment_type_name VARCHAR(100) DEFAULT NULL,
  PRIMARY KEY (payment_type_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The company's details printed at the head of vouchers and statements: one row, id 1.
-- Optional: a database without it still works (data/upgrade/001-company.sql adds it).
CREATE TABLE company (
  company_id      INT NOT NULL DEFAULT 1,
  company_name    VARCHAR(200) NOT NULL,
  company_address VARCHAR(500) DEFAULT NULL,
  tax_id          VARCHAR(20)  DEFAULT NULL,
  phone           VARCHAR(50)  DEFAULT NULL,
  PRIMARY KEY (company_id),
  CONSTRAINT company_one_row CHECK (company_id = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
