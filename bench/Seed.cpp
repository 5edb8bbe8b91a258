/*
 * Creates a bench database, loads its schema and fills it with generated projects, receipts and
 * payments. The statements that create and fill tables name no database, and createDatabase() does
 * not switch to the new one, so the connection must already use it before loadSchema() and then
 * seedDatabase() run. The plan worked out from the sizes fixes which project and date range the
 * ledger is measured on, and the seeding follows it. Projects are written first because the dates
 * of receipts and payments are drawn from their spans.
 */
#include "Seed.h"

#include "Connection.h"
#include "Errors.h"
#include "Generator.h"
#include "Money.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVector>
#include <cstdio>

namespace {

// The widest table here, projects with 12 columns, makes 12000 parameters in a full batch. A
// prepared statement in MySQL takes at most 65535, which bounds this number times the column
// count.
constexpr int BatchRows = 1000;

// One multi-row insert a batch: far fewer round trips than a statement a row, and every value
// still goes over as a bound parameter.
class BatchInsert
{
public:
    // Keeps a reference to the connection, which must outlive it. There is no flush on
    // destruction: whoever adds rows must call flush() at the end, or the last partial batch is
    // never written.
    BatchInsert(Connection &c, QString table, QStringList columns)
        : m_c(c), m_table(std::move(table)), m_columns(std::move(columns))
    {
    }

    // Values must come in the order of the columns given to the constructor. The 1000th row
    // triggers a write, so 2500 rows make two statements here and leave 500 for the final flush().
    void add(const QList<QVariant> &values)
    {
        m_rows.append(values);
        if (m_rows.size() >= BatchRows) flush();
    }

    void flush()
    {
        // An insert without rows is not valid SQL, and the closing flush() finds none when the row
        // count is an exact multiple of the batch.
        if (m_rows.isEmpty()) return;
        QString sql =
            QStringLiteral("insert into %1 (%2) values ").arg(m_table, m_columns.join(QStringLiteral(", ")));
        Bindings binds;
        binds.reserve(m_rows.size() * m_columns.size());
        int n = 0;
        for (int r = 0; r < m_rows.size(); ++r) {
            sql += r == 0 ? QStringLiteral("(") : QStringLiteral(",(");
            for (int c = 0; c < m_columns.size(); ++c) {
                // The counter runs through the whole statement, so no name repeats: two rows of
                // two columns become (:p0,:p1),(:p2,:p3).
                const QString name = QStringLiteral("p%1").arg(n++);
                sql += (c == 0 ? QStringLiteral(":") : QStringLiteral(",:")) + name;
                // value() gives a null QVariant for a row shorter than the column list, and values
                // beyond the list are ignored.
                binds.append({name, m_rows[r].value(c)});
            }
            sql += QLatin1Char(')');
        }
        m_c.exec(sql, binds, Connection::Kind::Write);
        // Reached only when the insert succeeded; if exec throws, the rows are still held.
        m_rows.clear();
    }

private:
    Connection &m_c;
    QString m_table;
    QStringList m_columns;
    QList<QList<QVariant>> m_rows;
};

qlonglong countOf(Connection &c, const QString &table)
{
    // The table names are the schema's own, never typed by anyone.
    try {
        // A table name cannot be a bound parameter, so it is put into the text.
        const QVector<Row> rows =
            c.exec(QStringLiteral("select count(*) from %1").arg(table), {}, Connection::Kind::Read).rows;
        return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
    } catch (const DbError &e) {
        // A missing table is the likely case, so the server's message is passed on together with a
        // hint about the schema.
        throw AppError(
            QStringLiteral("cannot read table %1 (%2): seed fills a database made from data/schema.sql")
                .arg(table, e.message()));
    }
}

// A project's span, kept in memory so that receipts and payments can be dated inside it without
// reading the projects back.
struct ProjectDates
{
    QDate start;
    QDate end;
};

void progress(const char *what, qint64 n, const QElapsedTimer &t)
{
    // Goes to standard error, apart from normal output. The seconds count from the start of the
    // whole seeding, not of this table, because the tables share one timer.
    std::fprintf(stderr, "seed: %-9s %9lld rows  %6.1f s\n", what, static_cast<long long>(n),
                 t.elapsed() / 1000.0);
}

} // namespace

// Pure arithmetic on the sizes without touching the database, so the plan can be worked out again
// later for a database seeded with the same sizes.
SeedPlan seedPlan(const SeedSize &size)
{
    SeedPlan p;
    p.ledgerProject = 1;
    const QDate end = seedPeriodEnd();
    const int window = qMin(365, size.days);
    p.to = end;
    // Both ends belong to the range, so a window of 365 days starts 364 days before its end.
    p.from = end.addDays(-(window - 1));
    p.ledgerRows = size.projects > 0 ? qMin(size.ledgerReceipts, size.receipts) : 0;
    // With a single project there is no other to take the remaining receipts, so all of them are
    // the ledger's, even beyond ledgerReceipts.
    if (size.projects == 1) p.ledgerRows = size.receipts;
    return p;
}

SeedPlan seedDatabase(Connection &c, const SeedSize &size)
{
    if (size.projects == 0 && (size.receipts > 0 || size.payments > 0))
        throw AppError(QStringLiteral("receipts and payments need at least one project"));
    // All five tables are checked before the first row is written. Ids are given out from 1 here,
    // so rows already present could collide with them; a missing table stops the seeding as well,
    // through countOf().
    for (const char *t : {"projects", "receive", "payments", "category", "payment_type"}) {
        if (countOf(c, QString::fromLatin1(t)) > 0)
            throw AppError(QStringLiteral("table %1 already holds rows: seed fills an empty database made "
                                          "from data/schema.sql")
                               .arg(QString::fromLatin1(t)));
    }
    const SeedPlan plan = seedPlan(size);
    const QDate periodEnd = seedPeriodEnd();
    const QDate periodStart = periodEnd.addDays(-(size.days - 1));
    QElapsedTimer timer;
    timer.start();

    // Every table has a generator of its own, so changing one size leaves the others' rows alone.
    {
        BatchInsert cat(c, QStringLiteral("category"),
                        {QStringLiteral("cate_id"), QStringLiteral("category")});
        const char *const names[] = {"ค่าวัสดุก่อสร้าง",   "ค่าแรงงาน",        "ค่าเช่าเครื่องจักร",    "ค่าขนส่ง",
                                     "ค่าน้ำมันเชื้อเพลิง", "ค่าจ้างผู้รับเหมาช่วง", "ค่าธรรมเนียมและภาษี", "ค่าสาธารณูปโภค",
                                     "ค่าเบี้ยเลี้ยง",     "ค่าใช้จ่ายเบ็ดเตล็ด"};
        int id = 0;
        for (const char *n : names)
            cat.add({++id, QString::fromUtf8(n)});
        BatchInsert types(c, QStringLiteral("payment_type"),
                          {QStringLiteral("payment_type_id"), QStringLiteral("payment_type_name")});
        types.add({1, QStringLiteral("เงินสด")});
        types.add({2, QStringLiteral("โอนเงิน")});
        types.add({3, QStringLiteral("เช็ค")});
        cat.flush();
        types.flush();
    }

    // One slot more than there are projects, so a project's id is its index; slot 0 stays unused.
    QVector<ProjectDates> dates(size.projects + 1);
    {
        Generator g(0x7A3D5A0501ULL);
        // A tenth of the projects are closed; never the ledger's project.
        QVector<int> order;
        for (int id = 2; id <= size.projects; ++id)
            order.append(id);
        QVector<bool> closed(size.projects + 1, false);
        const int closedCount = size.projects / 10;
        for (int i = 0; i < closedCount && i < order.size(); ++i) {
            // A partial shuffle: each draw swaps one of the remaining ids to position i and later
            // draws start behind it, so no project is picked twice. With 25 projects, two of the
            // ids 2 to 25 are closed. These draws come from the same generator as the project rows
            // below, so changing their number shifts those rows.
            const int j = i + g.below(int(order.size()) - i);
            std::swap(order[i], order[j]);
            closed[order[i]] = true;
        }
        BatchInsert ins(c, QStringLiteral("projects"),
                        {QStringLiteral("project_id"), QStringLiteral("project_code"),
                         QStringLiteral("project_name"), QStringLiteral("client_name"),
                         QStringLiteral("project_value"), QStringLiteral("start_date"),
                         QStringLiteral("end_date"), QStringLiteral("management_value"),
                         QStringLiteral("received_value"), QStringLiteral("waiting_receive_value"),
                         QStringLiteral("project_balance"), QStringLiteral("closed_project")});
        for (int id = 1; id <= size.projects; ++id) {
            ProjectDates d;
            if (id == plan.ledgerProject) {
                // The ledger's project gets fixed dates that enclose the whole measured range,
                // from 30 days before it to 400 days after. The other projects start on a random
                // day of the seeded period.
                d.start = plan.from.addDays(-30);
                d.end = plan.to.addDays(400);
            } else {
                d.start = g.dateIn(periodStart, size.days);
                d.end = d.start.addDays(g.between(180, 900));
            }
            dates[id] = d;
            const Money value = g.amount(500'000, 60'000'000);
            // A whole percentage of the value, rounded to satang. The balance below is the value
            // minus this rounded amount, so the two add up to the value exactly.
            const Money waiting = value.mulDiv(g.between(0, 100), 100).roundedToSatang();
            // Each pick in a statement of its own, in this order.
            const QString code = g.projectCode(id, d.start);
            const QString name = g.projectName();
            const QString client = g.clientName();
            ins.add({id, code, name, client, QVariant::fromValue(value), d.start, d.end,
                     QVariant::fromValue(value.mulDiv(15, 100)), QVariant::fromValue(Money()),
                     QVariant::fromValue(waiting), QVariant::fromValue(value - waiting),
                     closed[id] ? qlonglong(1) : qlonglong(0)});
        }
        ins.flush();
    }
    progress("projects", size.projects, timer);

    {
        Generator g(0x7A3D5A0502ULL);
        BatchInsert ins(c, QStringLiteral("receive"),
                        {QStringLiteral("receive_id"), QStringLiteral("project_id"),
                         QStringLiteral("receive_date"), QStringLiteral("receive_value"),
                         QStringLiteral("receive_user"), QStringLiteral("receive_text")});
        // daysTo() counts the steps between two days, so one is added to include both: 364 steps
        // are 365 days.
        const int window = int(plan.from.daysTo(plan.to)) + 1;
        for (int id = 1; id <= size.receipts; ++id) {
            int project;
            QDate day;
            // The first ids go to the ledger: with 1000 receipts and 300 for the ledger, ids 1 to
            // 300 are its own and 301 to 1000 are spread over projects 2 and up. With one project
            // the plan covers every id, so the empty range from 2 to 1 is never drawn from.
            if (id <= plan.ledgerRows) {
                project = plan.ledgerProject;
                day = g.dateIn(plan.from, window);
            } else {
                project = g.between(2, size.projects);
                const ProjectDates &d = dates[project];
                const QDate last = qMin(d.end, periodEnd);
                // The day lies between the project's start and its end, or the period's end if
                // that comes first. A start on 1 March and a last day of 10 March give 9 + 1 = 10
                // days to choose from; qMax keeps at least one day when the start lies after the
                // last.
                day = g.dateIn(d.start, qMax(1, int(d.start.daysTo(last)) + 1));
            }
            const Money amount = g.amount(500, 500'000);
            const QString user = g.user();
            const QString text = g.receiptText();
            ins.add({id, project, day, QVariant::fromValue(amount), user, text});
            if (id % 50000 == 0) progress("receive", id, timer);
        }
        ins.flush();
    }
    // The loop has already reported exact multiples of 50000. 120000 receipts give lines at 50000
    // and 100000 there and the final one here; none at all give no line.
    if (size.receipts % 50000 != 0) progress("receive", size.receipts, timer);

    {
        Generator g(0x7A3D5A0503ULL);
        BatchInsert ins(c, QStringLiteral("payments"),
                        {QStringLiteral("pay_id"), QStringLiteral("project_id"), QStringLiteral("pay_to"),
                         QStringLiteral("pay_date"), QStringLiteral("pay_detail"),
                         QStringLiteral("pay_value"), QStringLiteral("pay_user"),
                         QStringLiteral("draw_ref_no"), QStringLiteral("pay_type"),
                         QStringLiteral("category")});
        for (int id = 1; id <= size.payments; ++id) {
            // Payments are drawn over all projects, the ledger's included, unlike the receipts
            // above.
            const int project = g.between(1, size.projects);
            const ProjectDates &d = dates[project];
            const QDate last = qMin(d.end, periodEnd);
            const QDate day = g.dateIn(d.start, qMax(1, int(d.start.daysTo(last)) + 1));
            const QString payee = g.payee();
            const QString detail = g.paymentDetail();
            const Money amount = g.amount(50, 450'000);
            const QString user = g.user();
            const QString requisition = g.requisitionNo(id, day);
            const int payType = g.between(1, 3);
            const int category = g.between(1, 10);
            ins.add({id, project, payee, day, detail, QVariant::fromValue(amount), user, requisition, payType,
                     category});
            if (id % 50000 == 0) progress("payments", id, timer);
        }
        ins.flush();
    }
    if (size.payments % 50000 != 0) progress("payments", size.payments, timer);
    return plan;
}

void checkDatabaseName(const QString &name)
{
    // An identifier cannot be bound as a parameter, so the name goes into the statements between
    // backticks, and this pattern keeps a backtick out of it. 64 characters is also MySQL's own
    // limit for a database name.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    if (!ok.match(name).hasMatch())
        throw AppError(
            QStringLiteral("database name \"%1\": use 1 to 64 ASCII letters, digits and _").arg(name));
}

void createDatabase(Connection &c, const QString &name, bool replace)
{
    checkDatabaseName(name);
    const QVector<Row> rows =
        c.exec(QStringLiteral("select count(*) from information_schema.schemata where schema_name = :n"),
               {{QStringLiteral("n"), name}}, Connection::Kind::Read)
            .rows;
    const bool exists = !rows.isEmpty() && rows.first().value(0).toInt() > 0;
    // Without replace an existing database is left untouched and the call fails; with it, the old
    // one is dropped with all its tables before the new one is created.
    if (exists && !replace)
        throw AppError(
            QStringLiteral("database %1 exists already: pick another --database, or add --replace to "
                           "drop it first")
                .arg(name));
    if (exists) dropDatabase(c, name);
    // utf8mb4 as the default lets tables that set no character set of their own hold the Thai
    // texts the seeding writes.
    c.exec(QStringLiteral("create database `%1` character set utf8mb4 collate utf8mb4_unicode_ci").arg(name),
           {}, Connection::Kind::Write);
}

void dropDatabase(Connection &c, const QString &name)
{
    // Checked here again because this can be called on its own, not only through createDatabase().
    // A database that does not exist is no error, thanks to "if exists".
    checkDatabaseName(name);
    c.exec(QStringLiteral("drop database if exists `%1`").arg(name), {}, Connection::Kind::Write);
}

void loadSchema(Connection &c, const QString &schemaPath)
{
    QFile f(schemaPath);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("cannot read %1: %2").arg(schemaPath, f.errorString()));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Whole comment lines go before the split below, so a semicolon inside one does not cut a
        // statement in two.
        if (!line.trimmed().startsWith(QLatin1String("--"))) lines << line;
    }
    // The split knows nothing of SQL: the schema must not have a semicolon inside a string, a
    // trailing comment or a routine's body. The blank piece after the last semicolon is skipped.
    for (const QString &stmt : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (!stmt.trimmed().isEmpty()) c.exec(stmt, {}, Connection::Kind::Write);
    }
}

QString defaultSchemaPath()
{
    // The compiler joins the two literals, so the macro must be a quoted string. The path is fixed
    // at build time and stops working if the source tree is moved.
    return QStringLiteral(TAMSARON_SOURCE_DIR "/data/schema.sql");
}
