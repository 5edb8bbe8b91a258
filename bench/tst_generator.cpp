// The generator's promise: the same seed gives the same rows, whichever compiler built it (the
// order in which a call's arguments are evaluated is the compiler's choice, so each pick must be
// a statement of its own). The hashes below are of rows this generator drew once.
#include "ExportBench.h"
#include "Generator.h"

#include <QCryptographicHash>
#include <QTest>

class TestGenerator : public QObject
{
    Q_OBJECT

private slots:
    void sameRows_data();
    void sameRows();
};

namespace {

QByteArray hashOf(const QStringList &lines)
{
    return QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

QStringList ledgerLines(int count)
{
    QStringList out;
    for (const LedgerRow &r : generateLedgerRows(count))
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(r.id)
                   .arg(r.date.toString(Qt::ISODate), r.project, r.amount.toDecimalString(), r.user);
    return out;
}

// Every kind of text the seed draws, in turn, from one generator.
QStringList textLines(int count)
{
    Generator g(0x7A3D5A0501ULL);
    QStringList out;
    for (int i = 1; i <= count; ++i) {
        const QDate day = g.dateIn(QDate(2024, 1, 1), 1095);
        out << g.projectCode(i, day);
        out << g.projectName();
        out << g.clientName();
        out << g.receiptText();
        out << g.user();
        out << g.payee();
        out << g.paymentDetail();
        out << g.requisitionNo(i, day);
        out << g.amount(50, 450'000).toDecimalString();
    }
    return out;
}

} // namespace

void TestGenerator::sameRows_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("sha256");
    QTest::newRow("first 1,000 export rows")
        << "ledger" << QByteArray("35e748459199dff9a3dc420de9e804d5483503e3c6ce1db4dcfbe26fbafad9b1");
    QTest::newRow("first 500 of every text")
        << "texts" << QByteArray("d2a9db9420158a1430fcc53ad9cefc1a309464e8cf441ee78ba36d764eabf65d");
}

void TestGenerator::sameRows()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, sha256);
    const QStringList lines = what == QLatin1String("ledger") ? ledgerLines(1000) : textLines(500);
    qInfo().noquote() << lines.first() << "..." << lines.last();
    QCOMPARE(hashOf(lines), sha256);
    // Drawn twice alike within a run too.
    QCOMPARE(hashOf(what == QLatin1String("ledger") ? ledgerLines(1000) : textLines(500)), sha256);
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
