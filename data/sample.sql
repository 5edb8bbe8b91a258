-- A small sample data set for trying the program: a few projects (one closed), their receipts
-- and payments over the last weeks and today, categories and payment types.

INSERT INTO payment_type (payment_type_id, payment_type_name) VALUES
  (1, 'เงินสด'), (2, 'โอนเงิน'), (3, 'เช็ค');

INSERT INTO category (category) VALUES
  ('ค่าวัสดุก่อสร้าง'), ('ค่าแรงงาน'), ('ค่าเช่าเครื่องจักร'), ('ค่าขนส่ง'), ('ค่าใช้จ่ายสำนักงาน');

INSERT INTO projects (project_code, project_name, client_name, project_value, start_date, end_date,
                      management_value, received_value, waiting_receive_value, project_balance, closed_project) VALUES
  ('สญ.001/2566', 'ก่อสร้างอาคารเรียน 3 ชั้น โรงเรียนบ้านหนองบัว', 'องค์การบริหารส่วนตำบลหนองบัว',
   12500000.0000, CURDATE() - INTERVAL 200 DAY, CURDATE() + INTERVAL 160 DAY, 1875000.0000, 0, 4500000.0000, 8000000.0000, 0),
  ('สญ.002/2566', 'ซ่อมแซมถนนคอนกรีตเสริมเหล็ก หมู่ 5', 'เทศบาลตำบลท่าช้าง',
   2350000.5000, CURDATE() - INTERVAL 90 DAY, CURDATE() + INTERVAL 30 DAY, 352500.0750, 0, 850000.0000, 1500000.5000, 0),
  ('สญ.003/2567', 'ก่อสร้างระบบประปาหมู่บ้าน', 'กรมทรัพยากรน้ำ',
   4780000.0000, CURDATE() - INTERVAL 30 DAY, CURDATE() + INTERVAL 300 DAY, 717000.0000, 0, 4780000.0000, 0.0000, 0),
  ('สญ.004/2565', 'ปรับปรุงอาคารสำนักงาน', 'บริษัท ไทยรุ่งเรือง จำกัด',
   980000.0000, CURDATE() - INTERVAL 500 DAY, CURDATE() - INTERVAL 200 DAY, 147000.0000, 0, 0.0000, 980000.0000, 1),
  ('สญ.005/2567', 'ก่อสร้างสะพานข้ามคลองชลประทาน', 'กรมชลประทาน',
   6400000.0000, CURDATE() - INTERVAL 10 DAY, CURDATE() + INTERVAL 350 DAY, 960000.0000, 0, 6400000.0000, 0.0000, 0);

INSERT INTO receive (project_id, receive_date, receive_value, receive_user, receive_text) VALUES
  (1, CURDATE(), 1500000.0000, 'admin', 'ค่าจ้างก่อสร้าง งวดที่ 3'),
  (1, CURDATE() - INTERVAL 1 DAY, 250000.2500, 'admin', 'ค่าจ้างก่อสร้าง งวดที่ 2 (ส่วนที่เหลือ)'),
  (1, CURDATE() - INTERVAL 45 DAY, 2000000.0000, 'admin', 'ค่าจ้างก่อสร้าง งวดที่ 1'),
  (2, CURDATE(), 500000.0000, 'admin', 'ค่าจ้างก่อสร้าง งวดที่ 1'),
  (2, CURDATE() - INTERVAL 20 DAY, 75000.5000, 'admin', 'เงินล่วงหน้า'),
  (4, CURDATE() - INTERVAL 250 DAY, 980000.0000, 'admin', 'ค่าจ้างก่อสร้าง งวดสุดท้าย');

INSERT INTO payments (project_id, pay_to, pay_date, pay_detail, pay_value, pay_user, draw_ref_no, pay_type, category) VALUES
  (1, 'ร้านวัสดุก่อสร้างเจริญชัย', CURDATE(), 'ปูนซีเมนต์ 200 ถุง', 28500.0000, 'admin', 'บก.2567/0012', 2, 1),
  (1, 'นายสมชาย ใจดี', CURDATE(), 'ค่าแรงช่างไม้ประจำสัปดาห์', 42000.0000, 'admin', 'บก.2567/0013', 1, 2),
  (1, 'บริษัท เครนไทย จำกัด', CURDATE() - INTERVAL 3 DAY, 'ค่าเช่ารถเครน 2 วัน', 18000.0000, 'admin', NULL, 3, 3),
  (2, 'ผู้รับเหมา', CURDATE(), 'ค่าใช้จ่าย', 12345.6700, 'admin', NULL, NULL, NULL),
  (2, 'ห้างหุ้นส่วนจำกัด ขนส่งรุ่งเรือง', CURDATE() - INTERVAL 7 DAY, 'ค่าขนส่งหินคลุก', 9800.5000, 'admin', 'บก.2567/0020', 2, 4),
  (3, 'ร้านท่อประปาสยาม', CURDATE() - INTERVAL 2 DAY, 'ท่อ PVC 4 นิ้ว 120 ท่อน', 36000.0000, 'admin', 'บก.2567/0031', 2, 1);

INSERT INTO company (company_id, company_name, company_address, tax_id, phone) VALUES
  (1, 'บริษัท ธรรมศร คอนสตรัคชั่น จำกัด', '88/8 หมู่ 4 ถนนมิตรภาพ ตำบลในเมือง อำเภอเมือง จังหวัดนครราชสีมา 30000',
   '0305559001234', '044-123-456');
