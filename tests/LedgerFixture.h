/*
 * Inserts a project, then receipts and payments that carry its id, with plain SQL through TestDb,
 * so no form or dialog code takes part. Each insert helper returns the new row's id, which a test
 * passes on to the next helper or to a ledger. Texts go between SQL quotes unescaped, so they must
 * hold no apostrophe.
 */
#pragma once

#include "TestDb.h"

#include <QDate>
#include <QString>

// Rows the ledger tests start from, written straight into the test database.
namespace LedgerFixture {

inline QString sqlDate(const QDate &d)
{
    // Independent of the locale: 5 March 2024 gives 2024-03-05.
    return d.toString(Qt::ISODate);
}

inline qint32 addProject(const QString &db, const QString &code, const QString &name, int closed = 0)
{
    TestDb::exec(
        db, QStringLiteral("insert into projects (project_code, project_name, client_name, project_value, "
                           "start_date, end_date, management_value, received_value, waiting_receive_value, "
                           "project_balance, closed_project) values ('%1', '%2', 'ผู้ว่าจ้าง', 1000, "
                           "'2024-01-01', '2024-12-31', 150, 0, 0, 1000, %3)")
                .arg(code, name)
                .arg(closed));
    // The highest id is the new row's only while ids ascend and nothing else inserts in between.
    return TestDb::scalar(db, QStringLiteral("select max(project_id) from projects")).toInt();
}

inline qint32 addReceipt(const QString &db, qint32 project, const QDate &date, const QString &amount,
                         const QString &text = QStringLiteral("ค่าจ้างงวดที่ 1"))
{
    // The amount is spliced in unquoted, so "1500.50" reaches the server as a number with its
    // decimals as written.
    TestDb::exec(db,
                 QStringLiteral("insert into receive (project_id, receive_date, receive_value, receive_user, "
                                "receive_text) values (%1, '%2', %3, 'admin', '%4')")
                     .arg(project)
                     .arg(sqlDate(date), amount, text));
    return TestDb::scalar(db, QStringLiteral("select max(receive_id) from receive")).toInt();
}

inline qint32 addPayment(const QString &db, qint32 project, const QDate &date, const QString &amount,
                         const QString &category = QStringLiteral("NULL"),
                         const QString &type = QStringLiteral("NULL"))
{
    // Type and category are unquoted too, so the default NULL stays a real null and a text value
    // must bring its own quotes.
    TestDb::exec(
        db,
        QStringLiteral("insert into payments (project_id, pay_to, pay_date, pay_detail, pay_value, pay_user, "
                       "draw_ref_no, pay_type, category) values (%1, 'ร้านวัสดุ', '%2', 'ปูนซีเมนต์', %3, "
                       "'admin', 'REQ-1', %4, %5)")
            .arg(project)
            .arg(sqlDate(date), amount, type, category));
    return TestDb::scalar(db, QStringLiteral("select max(pay_id) from payments")).toInt();
}

} // namespace LedgerFixture
