// Encrypted sessions against a private TLS server whose CA the test makes: the default encrypts
// whenever the server offers TLS, the check refuses a certificate for another host name or from
// another CA and accepts the right one, an account that requires TLS works, the option file's
// TLS options count as the mariadb client counts them, and the dialog and the launcher say how
// the session is encrypted.
#include "ConnectionDialog.h"
#include "Errors.h"
#include "Failure.h"
#include "FakeCredentialStore.h"
#include "MainU.h"
#include "PrivateServer.h"
#include "TestDb.h"
#include "core/DBModule.h"
#include "core/Settings.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kUser = QStringLiteral("clerk");
const QString kSecure = QStringLiteral("secure");
// Non-ASCII on purpose: the same text passes through the create user SQL, the login and, as UTF-8,
// the option file, so an encoding slip on any of these paths fails the login.
const QString kPassword = QStringLiteral("รหัส-tls");

// Runs openssl in dir; false with its words on failure.
bool openssl(const QString &dir, const QStringList &args)
{
    // File names in args are relative to dir, which is the process's working directory. Stderr is
    // merged into stdout because openssl explains its errors there, and readAll would otherwise
    // return nothing useful.
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // waitForFinished is also false when openssl cannot be started or runs past 60 s; the exit
    // code is read only after a finished run.
    const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
    if (!ok) qWarning("openssl %s: %s", qPrintable(args.join(QLatin1Char(' '))), p.readAll().constData());
    return ok;
}

// Counts a short write as a failure. With ownerOnly the file ends up readable and writable by its
// owner alone, which the option file needs because it holds the password in the clear.
bool writeFile(const QString &path, const QByteArray &text, bool ownerOnly = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
    f.close();
    return !ownerOnly || f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A CA, and a certificate it signs for the given names ("DNS:localhost,IP:127.0.0.1").
bool makeCa(const QString &dir, const QString &name)
{
    // Leaves name.key and a self-signed name.pem in dir, valid for two days, enough for one run.
    // The key has no passphrase (-nodes), since a prompt would stall this run and the later
    // signing.
    return openssl(dir, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=%1").arg(name),
                         QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                         name + QStringLiteral(".pem")});
}
// Three steps, each needing the one before: a key with its signing request, a file with the host
// names, then the CA's signature. For "server" signed by "office-ca" they leave server.key,
// server.csr, server.ext and server.pem. The CA's own files must already be in dir.
bool makeCertificate(const QString &dir, const QString &ca, const QString &name, const QString &altNames)
{
    // The common name is just a label such as "server". The host names a client checks come from
    // subjectAltName, handed over in the .ext file at signing because the request does not carry
    // them.
    return openssl(dir,
                   {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=%1").arg(name),
                    QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                    name + QStringLiteral(".csr")}) &&
           writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".ext"),
                     QStringLiteral("subjectAltName=%1\n").arg(altNames).toUtf8()) &&
           openssl(dir,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"), ca + QStringLiteral(".pem"),
                    QStringLiteral("-CAkey"), ca + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                    name + QStringLiteral(".ext"), QStringLiteral("-out"), name + QStringLiteral(".pem")});
}

// Asks the server rather than the client library, so it is an independent witness of encryption.
// Needs an open connection; an unencrypted session gives an empty string.
QString sslCipher(Connection &c)
{
    // The reply is one row of name and value, both read as text, so value(1) is the cipher.
    const QVector<Row> rows = c.select(
        QStringLiteral("show session status like 'Ssl_cipher'"), {},
        [](const QVector<ResultColumn> &cols) { return QVector<FieldType>(cols.size(), FieldType::Text); });
    return rows.isEmpty() ? QString() : rows.first().value(1).toString();
}

} // namespace

// The certificates and the private server are made once in initTestCase and shared by the tests;
// each test builds its own connections from config() and changes only the fields it is about. Qt
// Test runs none of the tests if initTestCase fails.
class TestTls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order matters: the server is started with the paths of the certificate files, so these
    // must exist first, and the accounts need both the running server and the books database.
    void initTestCase()
    {
        QVERIFY(m_certs.isValid());
        const QString d = m_certs.path();
        // The server's certificate names this machine; the second loopback address is another host.
        QVERIFY(makeCa(d, QStringLiteral("office-ca")));
        // Signs nothing. It is a valid CA that did not issue the server's certificate, for the
        // "another CA" case.
        QVERIFY(makeCa(d, QStringLiteral("other-ca")));
        QVERIFY(makeCertificate(d, QStringLiteral("office-ca"), QStringLiteral("server"),
                                QStringLiteral("DNS:localhost,IP:127.0.0.1")));
        QString out;
        QVERIFY2(m_server.create({QStringLiteral("--ssl-ca=%1/office-ca.pem").arg(d),
                                  QStringLiteral("--ssl-cert=%1/server.pem").arg(d),
                                  QStringLiteral("--ssl-key=%1/server.key").arg(d),
                                  QStringLiteral("--bind-address=127.0.0.1,127.0.0.2")},
                                 &out),
                 qPrintable(out));
        QVERIFY(m_server.createDatabase(QStringLiteral("books")));
        // %1 is clerk, %2 is secure and %3 the password. An account is matched by the client's
        // address as well as its name, so clerk exists for both loopback addresses; secure is used
        // only through 127.0.0.1.
        QVERIFY(m_server.sql(
            QStringLiteral("create user '%1'@'127.0.0.1' identified by '%3'; create user '%1'@'127.0.0.2' "
                           "identified by '%3'; create user '%2'@'127.0.0.1' identified by '%3' require ssl; "
                           "grant select, insert, update, delete on books.* to '%1'@'127.0.0.1', "
                           "'%1'@'127.0.0.2', '%2'@'127.0.0.1';")
                .arg(kUser, kSecure, kPassword)));
    }

    // The default encrypts whenever the server offers TLS, certificate unchecked.
    void preferredEncrypts()
    {
        Connection c;
        assignConnectionConfig(c, config(kUser));
        c.open();
        QVERIFY(!sslCipher(c).isEmpty());
        QVERIFY2(c.encryption().startsWith(QLatin1String("TLSv1.")), qPrintable(c.encryption()));
        // encryption() is the client's account of the session and sslCipher() the server's; both
        // must name the same cipher.
        QVERIFY(c.encryption().contains(sslCipher(c)));
        // Another host name is no reason to refuse when nothing is checked.
        ConnectionConfig other = config(kUser);
        other.server = QStringLiteral("127.0.0.2");
        Connection o;
        assignConnectionConfig(o, other);
        o.open();
        QVERIFY(!sslCipher(o).isEmpty());
    }

    // Against a server without TLS, the default still connects, unencrypted; the check refuses.
    void serverWithoutTls()
    {
        // Uses TestDb's server, not m_server, which offers TLS to everyone.
        TestDb::createUser(QStringLiteral("plain_tls"), kPassword);
        ConnectionConfig c = TestDb::tcpConfig(QString(), QStringLiteral("plain_tls"), kPassword);
        Connection plain;
        assignConnectionConfig(plain, c);
        plain.open();
        QVERIFY(plain.encryption().isEmpty());
        // The CA file given here exists, so the refusal can only come from the server's lack of
        // TLS and not from an unreadable file.
        c.encryption = Encryption::Verified;
        c.caFile = caFile();
        const QString refused = failureOf([&] {
            Connection v;
            assignConnectionConfig(v, c);
            v.open();
        });
        QVERIFY2(refused.startsWith(QStringLiteral("เซิร์ฟเวอร์ 127.0.0.1 ไม่รองรับการเชื่อมต่อแบบเข้ารหัส")),
                 qPrintable(refused));
    }

    // Each refused row differs from the accepted one in a single point, host or CA, so its message
    // can be pinned to that cause. A %1 in a refusal stands for the certificate directory, which
    // verified() fills in.
    void verified_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("the right host") << "127.0.0.1"
                                        << "office-ca" << QString();
        QTest::newRow("another host name")
            << "127.0.0.2"
            << "office-ca" << QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ไม่ได้ออกให้ชื่อ 127.0.0.2");
        QTest::newRow("another CA") << "127.0.0.1"
                                    << "other-ca"
                                    << QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ 127.0.0.1 ไม่ได้ออกโดย CA");
        // No missing.pem is ever made, so reading it has to fail.
        QTest::newRow("no CA file") << "127.0.0.1"
                                    << "missing" << QStringLiteral("อ่านไฟล์ใบรับรอง CA %1/missing.pem ไม่ได้");
    }
    void verified()
    {
        QFETCH(QString, host);
        QFETCH(QString, ca);
        QFETCH(QString, refusal);
        ConnectionConfig c = config(kUser);
        c.server = host;
        c.encryption = Encryption::Verified;
        c.caFile = m_certs.filePath(ca + QStringLiteral(".pem"));
        // Declared outside the lambda so that its state can still be examined after a failed open.
        Connection session;
        assignConnectionConfig(session, c);
        // failureOf gives the text of the failure, or an empty string when the call went through.
        const QString failure = failureOf([&] { session.open(); });
        if (refusal.isEmpty()) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QVERIFY(!sslCipher(session).isEmpty());
        } else {
            // Only the start of the message is compared, leaving its ending free. In rows without
            // a %1, arg() returns the text unchanged.
            QVERIFY2(failure.startsWith(refusal.arg(QDir::toNativeSeparators(m_certs.path()))),
                     qPrintable(failure));
            QVERIFY(!session.isOpen());
        }
    }

    // An account created REQUIRE SSL logs in encrypted; unencrypted it is refused, with a hint.
    void accountRequiringTls()
    {
        Connection c;
        assignConnectionConfig(c, config(kSecure));
        c.open();
        QVERIFY(!sslCipher(c).isEmpty());
        ConnectionConfig off = config(kSecure);
        off.encryption = Encryption::Off;
        Connection plain;
        assignConnectionConfig(plain, off);
        const QString refused = failureOf([&] { plain.open(); });
        // The hint quotes the label of the dialog's verified choice, so renaming that entry means
        // changing the message too.
        QVERIFY2(refused.contains(QStringLiteral("บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์")), qPrintable(refused));
        // The server reports a missing TLS session as plain access denied, error 1045, which by
        // itself reads like a wrong password.
        QVERIFY(refused.contains(QLatin1String("1045")));
    }

    // The option file's TLS options win over the settings' choice, as the mariadb client takes
    // them from the same file: the check and its CA, and ssl=0.
    void optionFileTls_data()
    {
        // CA in capitals is a placeholder for the path of office-ca.pem; the replacement is
        // case-sensitive, so the ca in ssl-ca stays. The encrypted column counts only in rows that
        // connect.
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("verify, right host") << "ssl-ca=CA\nssl-verify-server-cert\n"
                                            << "127.0.0.1" << true << true;
        QTest::newRow("verify, other host") << "ssl-ca=CA\nssl-verify-server-cert\n"
                                            << "127.0.0.2" << false << false;
        // Option files allow underscores for dashes, a loose_ prefix and quoted values; this row
        // must be refused just like the plain spelling above it.
        QTest::newRow("verify as loose_, other host") << "loose_ssl_ca=\"CA\"\nssl_verify_server_cert=1\n"
                                                      << "127.0.0.2" << false << false;
        // The CA is still given, but with the check turned off a certificate for another host no
        // longer stops the connection, which stays encrypted.
        QTest::newRow("verify turned off") << "ssl-ca=CA\nssl-verify-server-cert=0\n"
                                           << "127.0.0.2" << true << true;
        QTest::newRow("ssl=0") << "ssl=0\n"
                               << "127.0.0.1" << true << false;
        QTest::newRow("skip-ssl") << "skip-ssl\n"
                                  << "127.0.0.1" << true << false;
        QTest::newRow("tls-version") << "tls-version=TLSv1.2\n"
                                     << "127.0.0.1" << true << true;
    }
    void optionFileTls()
    {
        QFETCH(QString, options);
        QFETCH(QString, host);
        QFETCH(bool, connects);
        QFETCH(bool, encrypted);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("client.cnf"));
        // Written as UTF-8 because of the password's Thai letters, and readable by the owner only.
        QVERIFY(writeFile(file,
                          (QStringLiteral("[client]\npassword=\"%1\"\n").arg(kPassword) +
                           QString(options).replace(QLatin1String("CA"), caFile()))
                              .toUtf8(),
                          true));
        // Saving and loading again takes the option file's path through the settings, as a real
        // start does. The password is cleared, so a login that succeeds must have taken it from
        // the option file.
        QSettings s(dir.filePath(QStringLiteral("t.ini")), QSettings::IniFormat);
        ConnectionConfig set = config(kUser);
        set.server = host;
        set.password.clear();
        set.optionFile = file;
        saveConnectionConfig(s, set);
        const ConnectionConfig c = loadConnectionConfig(s);
        Connection session;
        assignConnectionConfig(session, c);
        const QString failure = failureOf([&] { session.open(); });
        // Works in both directions: a row that should connect fails with the message shown, and
        // one that should be refused fails if it connects.
        QVERIFY2(failure.isEmpty() == connects, qPrintable(failure));
        if (connects) QCOMPARE(!sslCipher(session).isEmpty(), encrypted);
        // The trailing space in the expected text closes the version number, so the whole
        // "TLSv1.2" has to match before the cipher follows.
        if (QTest::currentDataTag() == QLatin1String("tls-version"))
            QVERIFY2(session.encryption().startsWith(QLatin1String("TLSv1.2 ")),
                     qPrintable(session.encryption()));
        // The mariadb client, given the same file, agrees.
        QProcess client;
        // The client accepts --defaults-extra-file only as its first argument. With -N it leaves
        // out the column headings, so the output is the status row alone.
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--defaults-extra-file=") + file, QStringLiteral("-h") + host,
                      QStringLiteral("-P%1").arg(m_server.port()), QStringLiteral("-u") + kUser,
                      QStringLiteral("-N"), QStringLiteral("-e"),
                      QStringLiteral("show session status like 'Ssl_cipher'")});
        QVERIFY(client.waitForFinished(30000));
        // An encrypted session prints the variable's name, a tab and the cipher, and section 1 is
        // the cipher. Unencrypted, the line ends at the tab, which trimmed() removes, and section
        // 1 is empty.
        const QString said = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
        QCOMPARE(client.exitCode() == 0, connects);
        if (connects) QCOMPARE(said.section(QLatin1Char('\t'), 1).isEmpty(), !encrypted);
    }

    // "ทดสอบการเชื่อมต่อ" reports the cipher, or that the session is not encrypted; "ไม่เข้ารหัส"
    // is offered for this machine only, and the CA file only with the check.
    void dialogReportsEncryption()
    {
        // Declared before the dialog that is given it, so it is destroyed after the dialog.
        FakeCredentialStore store;
        ConnectionConfig c = config(kUser);
        ConnectionDialog d(c, store);
        auto *choice = d.findChild<QComboBox *>(QStringLiteral("CbEncryption"));
        auto *ca = d.findChild<QLineEdit *>(QStringLiteral("EdCaFile"));
        auto *status = d.findChild<QLabel *>(QStringLiteral("LbStatus"));
        // findChild gives null when an object name changes; this stops the test before the
        // pointers are used.
        QVERIFY(choice && ca && status);
        QCOMPARE(choice->accessibleName(), QStringLiteral("การเข้ารหัส"));
        QCOMPARE(ca->accessibleName(), QStringLiteral("ไฟล์ใบรับรอง CA"));
        QCOMPARE(choice->currentText(), QStringLiteral("เข้ารหัสเมื่อเซิร์ฟเวอร์รองรับ"));
        QVERIFY(!ca->isEnabled());
        // The status is read right after the click, so the button's handler has to finish the
        // attempt before it returns.
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("BtnTest")), Qt::LeftButton);
        QVERIFY2(status->text().contains(QStringLiteral("เชื่อมต่อแบบเข้ารหัส TLSv1.")),
                 qPrintable(status->text()));

        // findText gives -1 for a label that no longer exists, which would clear the choice; the
        // checks depend on the exact wording of the entries.
        choice->setCurrentIndex(choice->findText(QStringLiteral("บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์")));
        QVERIFY(ca->isEnabled());
        ca->setText(caFile());
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("BtnTest")), Qt::LeftButton);
        QVERIFY2(status->text().contains(QStringLiteral("เชื่อมต่อแบบเข้ารหัส TLSv1.")),
                 qPrintable(status->text()));

        choice->setCurrentIndex(choice->findText(QStringLiteral("ไม่เข้ารหัส")));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("BtnTest")), Qt::LeftButton);
        QVERIFY2(status->text().endsWith(QStringLiteral("\nไม่ได้เข้ารหัส")), qPrintable(status->text()));

        // Another machine: "ไม่เข้ารหัส" can no longer be chosen.
        auto *server = d.findChild<QLineEdit *>(QStringLiteral("EdServer"));
        server->setText(QStringLiteral("db.office"));
        // A single entry's enabled state is found on the combo box's item model, so the choice has
        // to keep a QStandardItemModel.
        auto *items = qobject_cast<QStandardItemModel *>(choice->model());
        QVERIFY(!items->item(choice->findText(QStringLiteral("ไม่เข้ารหัส")))->isEnabled());
        // Disabling an entry does not deselect it, so the dialog must also refuse when the test is
        // run with it still chosen.
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("BtnTest")), Qt::LeftButton);
        QVERIFY2(status->text().startsWith(QStringLiteral("ใช้ \"ไม่เข้ารหัส\" ได้เฉพาะกับเซิร์ฟเวอร์ในเครื่องนี้")),
                 qPrintable(status->text()));
    }

    // The launcher shows a lock while its session is encrypted, named by the cipher.
    void launcherLock()
    {
        for (const bool encrypted : {true, false}) {
            ConnectionConfig c = config(kUser);
            if (!encrypted) c.encryption = Encryption::Off;
            // Created before the form and so destroyed after it; each round gets its own session.
            TDataModule1 module(c);
            TMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            auto *lock = form.findChild<QLabel *>(QStringLiteral("LbEncrypted"));
            QVERIFY(lock);
            // isVisible() is true only once the window itself is shown, hence the wait before this
            // comparison.
            QCOMPARE(lock->isVisible(), encrypted);
            if (encrypted)
                QVERIFY2(lock->accessibleName().startsWith(QStringLiteral("เชื่อมต่อแบบเข้ารหัส TLSv1.")),
                         qPrintable(lock->accessibleName()));
        }
    }

    // The settings keep the choice and the CA file; "ไม่เข้ารหัส" for another machine is refused
    // with the file's name.
    void settings()
    {
        QTemporaryDir dir;
        QSettings s(dir.filePath(QStringLiteral("t.ini")), QSettings::IniFormat);
        ConnectionConfig c = config(kUser);
        c.encryption = Encryption::Verified;
        c.caFile = caFile();
        saveConnectionConfig(s, c);
        // Pins the stored word, since settings files already written depend on it.
        QCOMPARE(s.value(QStringLiteral("connection/encryption")).toString(), QStringLiteral("verify"));
        ConnectionConfig back = loadConnectionConfig(s);
        QCOMPARE(back.encryption, Encryption::Verified);
        QCOMPARE(back.caFile, caFile());
        // Set key by key, past saveConnectionConfig, as a hand edit of the file would be.
        s.setValue(QStringLiteral("connection/encryption"), QStringLiteral("off"));
        s.setValue(QStringLiteral("connection/server"), QStringLiteral("db.office"));
        QString refused = failureOf([&] { loadConnectionConfig(s); });
        QVERIFY2(refused.contains(s.fileName()) && refused.contains(QStringLiteral("db.office")),
                 qPrintable(refused));
        // An unknown word has to be refused by naming the key, not quietly taken as one of the
        // known choices.
        s.setValue(QStringLiteral("connection/encryption"), QStringLiteral("sometimes"));
        refused = failureOf([&] { loadConnectionConfig(s); });
        QVERIFY2(refused.contains(s.fileName()) && refused.contains(QLatin1String("encryption")),
                 qPrintable(refused));
    }

private:
    ConnectionConfig config(const QString &user) const
    {
        return m_server.tcpConfig(QStringLiteral("books"), user, kPassword);
    }
    QString caFile() const { return m_certs.filePath(QStringLiteral("office-ca.pem")); }

    // Declared before the server, so the directory with its certificate files is removed only
    // after the server object is gone.
    QTemporaryDir m_certs;
    PrivateServer m_server;
};

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
