/*
 * Builds a project's statement from three queries: the balance before the range, the entries
 * streamed in date order, and the payments summed by category. The running balance and the totals
 * are added up here while the rows arrive. The category query then serves as a cross-check: its
 * sum and count must match the payments streamed, or the whole read starts over, three attempts at
 * most. The queries' column order, the field types given with them and the value indexes used on
 * each row have to change together.
 */
#include "ProjectStatement.h"

#include "Connection.h"
#include "Errors.h"

#include <QCollator>

#include <algorithm>
#include <limits>

namespace ProjectStatements {

const QString SqlProject =
    QStringLiteral("select project_code, project_name, client_name, start_date, end_date, project_value\n"
                   "from projects where project_id = :pidx");

// Strictly before :d1, while the entries start on :d1 itself, so no day is counted twice or left
// out. A project without earlier receipts or payments gives 0 rather than null.
const QString SqlBroughtForward =
    QStringLiteral("select IFNULL((select sum(r.receive_value) from receive r\n"
                   "  where r.project_id = :pidx and r.receive_date < :d1), 0)\n"
                   "- IFNULL((select sum(py.pay_value) from payments py\n"
                   "  where py.project_id = :pidx and py.pay_date < :d1), 0) as brought_forward");

// The kind numbers do two jobs: read() takes 1 as a receipt and anything else as a payment, and
// the sort puts a day's receipts ahead of its payments. The left join keeps payments whose
// category has no row, which would otherwise drop out of the balance.
const QString SqlEntries = QStringLiteral(
    "select e.entry_date, e.kind, e.id, e.description, e.payee, e.category, e.amount from (\n"
    "  select r.receive_date as entry_date, 1 as kind, r.receive_id as id, r.receive_text as description,\n"
    "    null as payee, null as category, r.receive_value as amount\n"
    "  from receive r where r.project_id = :pidx and r.receive_date between :d1 and :d2\n"
    "  union all\n"
    "  select py.pay_date, 2, py.pay_id, py.pay_detail, py.pay_to, c.category, py.pay_value\n"
    "  from payments py left join category c on c.cate_id = py.category\n"
    "  where py.project_id = :pidx and py.pay_date between :d1 and :d2\n"
    ") e order by e.entry_date, e.kind, e.id");

// The project and date conditions must stay the same as those on payments in SqlEntries, or the
// cross-check in read() would fail on every attempt. Grouping by cate_id as well keeps two
// categories of the same name apart.
const QString SqlCategories =
    QStringLiteral("select c.category, sum(py.pay_value) as paid, count(*) as payments\n"
                   "from payments py left join category c on c.cate_id = py.category\n"
                   "where py.project_id = :pidx and py.pay_date between :d1 and :d2\n"
                   "group by c.cate_id, c.category\n"
                   "order by c.category is null, c.category, c.cate_id");

namespace {

// A sum the server sent: an amount, or a total too large for one.
MoneyTotal totalOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>();
    if (v.metaType() == QMetaType::fromType<MoneyTotal>()) return v.value<MoneyTotal>();
    // Any other type, a null among them, counts as zero.
    return MoneyTotal();
}

Bindings rangeBindings(qint32 project, const QDate &from, const QDate &to)
{
    return {{QStringLiteral("pidx"), project}, {QStringLiteral("d1"), from}, {QStringLiteral("d2"), to}};
}

QString projectGone(qint32 id)
{
    return QStringLiteral("ไม่พบโครงการรหัส %1 ในฐานข้อมูลแล้ว").arg(id);
}

// Rows asked for in one fetch. The pacer is asked between fetches, so a larger number makes a
// cancel wait longer.
constexpr int RowsPerStep = 2000;

} // namespace

std::optional<ProjectStatement::Project> readProject(Connection &connection, qint32 projectId)
{
    const QVector<Row> rows = connection.select(
        SqlProject, {{QStringLiteral("pidx"), projectId}}, [](const QVector<ResultColumn> &) {
            return QVector<FieldType>{FieldType::Text, FieldType::Text, FieldType::Text,
                                      FieldType::Date, FieldType::Date, FieldType::Money};
        });
    if (rows.isEmpty()) return std::nullopt;
    const Row &r = rows.first();
    ProjectStatement::Project p;
    p.id = projectId;
    p.code = r.value(0).toString();
    p.name = r.value(1).toString();
    p.client = r.value(2).toString();
    p.start = r.value(3).toDate();
    p.end = r.value(4).toDate();
    // The price stays unset unless the column came as an amount, and percentOf then answers "-"
    // instead of dividing.
    if (r.value(5).metaType() == QMetaType::fromType<Money>()) p.price = r.value(5).value<Money>();
    return p;
}

std::optional<ProjectStatement> read(Connection &connection, const ProjectStatement::Project &project,
                                     const QDate &from, const QDate &to, const ReadPacer &pacer)
{
    const Bindings range = rangeBindings(project.id, from, to);
    // The statements run one after another: a payment saved between the rows and the category
    // totals would set them apart, and the statement is then read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A fresh statement for each attempt, so rows and totals of a failed one are not added in
        // again. It is declared ahead of the stream because the waiting callback refers to it.
        ProjectStatement s;
        s.project = project;
        s.from = from;
        s.to = to;

        const QVector<Row> forward = connection.select(
            SqlBroughtForward, {{QStringLiteral("pidx"), project.id}, {QStringLiteral("d1"), from}},
            [](const QVector<ResultColumn> &) { return QVector<FieldType>{FieldType::Money}; });
        if (!forward.isEmpty()) s.broughtForward = totalOf(forward.first().value(0));

        // The server sorts every entry before it answers: meanwhile the pacer is asked, as between
        // steps (a cancel is taken after the first step).
        const auto waiting = [&pacer, &s] {
            if (pacer) pacer(int(s.entries.size()));
        };
        const auto stream = connection.stream(
            SqlEntries, range,
            [](const QVector<ResultColumn> &) {
                return QVector<FieldType>{FieldType::Date, FieldType::Integer, FieldType::Integer,
                                          FieldType::Text, FieldType::Text,    FieldType::Text,
                                          FieldType::Money};
            },
            waiting);
        QVector<Row> rows;
        // Starts from the balance brought forward: with 100 before the range, a receipt of 50
        // gives 150 and a payment of 30 then gives 120. The last entry's balance therefore equals
        // s.balance().
        MoneyTotal balance = s.broughtForward;
        for (bool more = true; more;) {
            rows.clear();
            more = stream->fetch(&rows, RowsPerStep);
            for (const Row &r : std::as_const(rows)) {
                ProjectStatement::Entry e;
                e.date = r.value(0).toDate();
                e.kind = r.value(1).toInt() == 1 ? ProjectStatement::Kind::Receipt
                                                 : ProjectStatement::Kind::Payment;
                e.id = r.value(2).toInt();
                e.description = r.value(3).toString();
                e.payee = r.value(4).toString();
                e.category = r.value(5).toString();
                e.amount = r.value(6).value<Money>();
                if (e.kind == ProjectStatement::Kind::Receipt) {
                    s.received += e.amount;
                    balance += e.amount;
                } else {
                    s.paid += e.amount;
                    balance -= e.amount;
                }
                e.balance = balance;
                s.entries.append(e);
            }
            // Not asked after the last batch, since nothing is left to stop by then.
            if (more && pacer && !pacer(int(s.entries.size()))) {
                stream->cancel();
                return std::nullopt;
            }
        }

        const QVector<Row> categories =
            connection.select(SqlCategories, range, [](const QVector<ResultColumn> &) {
                return QVector<FieldType>{FieldType::Text, FieldType::Money, FieldType::BigInt};
            });
        MoneyTotal byCategory;
        qint64 payments = 0;
        for (const Row &r : categories) {
            ProjectStatement::CategoryTotal t;
            t.category = r.value(0).toString();
            t.paid = totalOf(r.value(1));
            t.payments = r.value(2).toLongLong();
            byCategory += t.paid;
            payments += t.payments;
            s.byCategory.append(t);
        }
        // In Thai dictionary order, whatever the server's collation; those without a category last.
        QCollator thai{QLocale(QLocale::Thai, QLocale::Thailand)};
        // Where names compare equal, the stable sort keeps the server's order, which is by
        // cate_id.
        std::stable_sort(
            s.byCategory.begin(), s.byCategory.end(),
            [&thai](const ProjectStatement::CategoryTotal &a, const ProjectStatement::CategoryTotal &b) {
                // When just one of the two has no category, a goes first only if b is the one
                // without.
                if (a.category.isEmpty() != b.category.isEmpty()) return b.category.isEmpty();
                return thai.compare(a.category, b.category) < 0;
            });
        qint64 listed = 0;
        for (const ProjectStatement::Entry &e : std::as_const(s.entries))
            listed += e.kind == ProjectStatement::Kind::Payment ? 1 : 0;
        // The count is compared too because sums alone can agree by chance: a payment of 100
        // replaced by 60 and 40 leaves the sum unchanged but not the number of payments.
        if (byCategory == s.paid && payments == listed) return s;
        // Gone meanwhile: nothing to read again.
        if (!readProject(connection, project.id)) throw AppError(projectGone(project.id));
    }
    // Reached only when all three attempts disagreed while the project still existed.
    throw AppError(QStringLiteral("รายการของโครงการเปลี่ยนระหว่างอ่านรายงาน กรุณาลองอีกครั้ง"));
}

// Works in whole numbers throughout: 20,000 units of a price of 30,000 scale to 200,000,000, which
// divides to 6666 with 20,000 left over. Twice that remainder reaches the price, so the result is
// 6667, shown as "66.67%".
QString percentOf(const MoneyTotal &part, const std::optional<Money> &price)
{
    const QString none = QStringLiteral("-");
    if (!price || price->units() == 0 || !part.isInRange()) return none;
    // Hundredths of a percent: part * 10000 / price, rounded half away from zero.
    using Units = MoneyTotal::Units;
    Units scaled;
    // A part too large to scale in 128 bits gets "-" like the other cases without a percentage.
    if (__builtin_mul_overflow(part.units(), Units(10000), &scaled)) return none;
    const Units whole = price->units();
    const bool negative = (scaled < 0) != (whole < 0);
    // Negating cannot overflow here: the scaled part is a multiple of 10000, which the 128-bit
    // minimum is not, and the price comes from 64 bits.
    const auto magnitude = [](Units v) { return v < 0 ? -v : v; };
    Units hundredths = magnitude(scaled) / magnitude(whole);
    if (magnitude(scaled) % magnitude(whole) * 2 >= magnitude(whole)) ++hundredths;
    if (hundredths / 100 > Units(std::numeric_limits<qint64>::max())) return none;
    // A negative part that rounds to zero shows "0.00%" without a minus, and the fraction is
    // padded so that 1205 gives "12.05%".
    return QStringLiteral("%1%2.%3%")
        .arg(negative && hundredths != 0 ? QStringLiteral("-") : QString())
        .arg(qint64(hundredths / 100))
        .arg(int(hundredths % 100), 2, 10, QLatin1Char('0'));
}

} // namespace ProjectStatements
