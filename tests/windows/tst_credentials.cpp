// The Windows Credential Manager behind SystemCredentialStore: what is written reads back,
// a second write replaces the first, a removed key is gone and removing nothing is no error.
#include "core/CredentialStore.h"

#include <QTest>
#include <QUuid>

// Qt Test calls roundTrip once per row that roundTrip_data adds, and each call takes one password
// through write, read, overwrite and remove under a single key.
class TestCredentials : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
};

void TestCredentials::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QStringLiteral("s3cret");
    QTest::newRow("Thai and option-file characters")
        << QStringLiteral("รหัสผ่าน ๑๒๓ \"quoted\" 'x' \\ # ; = [client]");
    // 1000 characters come to 2000 bytes in UTF-16.
    QTest::newRow("long") << QString(1000, QLatin1Char('k'));
}

void TestCredentials::roundTrip()
{
    QFETCH(QString, password);
    using Status = CredentialStore::Status;
    SystemCredentialStore store;
    // A fresh UUID per row keeps the test off entries already in the user's store and keeps rows
    // apart.
    const QString key = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    const auto first = store.write(key, password);
    QVERIFY2(first.status == Status::Ok, qPrintable(first.error));
    auto read = store.read(key);
    QVERIFY2(read.status == Status::Ok, qPrintable(read.error));
    QCOMPARE(read.password, password);

    // No row uses this text, so a stale first value would fail the comparison.
    QVERIFY(store.write(key, QStringLiteral("replaced")).status == Status::Ok);
    QCOMPARE(store.read(key).password, QStringLiteral("replaced"));

    QVERIFY(store.remove(key).status == Status::Ok);
    read = store.read(key);
    // A missing key has its own status, distinct from Ok with an empty password.
    QVERIFY(read.status == Status::NotFound);
    QVERIFY(read.password.isEmpty());
    QVERIFY(store.remove(key).status == Status::Ok);
}

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
