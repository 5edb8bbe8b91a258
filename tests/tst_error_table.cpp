// Every failure to connect and every refusal by the server reads as a Thai sentence with the
// library's own words on the line below: made for real on a private server where the fault can
// be made (stopped, wrong port, wrong password, missing database, read-only, a full table, too
// many connections), by number where it cannot.
#include "Connection.h"
#include "ErrorTable.h"
#include "Errors.h"
#include "PrivateServer.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QTest>
#include <memory>

namespace {

// Found as part of the message, so the wording must match the table's letter for letter. It is
// looked for after refused writes, both the real ones and the ones made by number.
const QString kUnchanged = QStringLiteral("ข้อมูลยังไม่ถูกเปลี่ยนแปลง");
// The account name also stands written out in the expected sentences of opening_data and
// byNumber_data, so a change here has to be made there too. It goes into SQL between single quotes
// and so must hold none itself.
const QString kUser = QStringLiteral("clerk");
// Thai letters in the password make the login depend on the SQL that creates the account and the
// client that logs in encoding it alike.
const QString kPassword = QStringLiteral("ถูกต้อง-1");

// The error a call throws; fails the test when it throws none.
template <class F> DbError failureOf(F &&f)
{
    try {
        f();
    } catch (const DbError &e) {
        // Only a DbError counts as the awaited failure; an exception of another type passes
        // through to the caller.
        return e;
    }
    // An empty code stands for "nothing was thrown". The loops in fullTable and tooManyConnections
    // go on as long as they get it; elsewhere the comparison with the expected code then fails.
    return DbError(QString(), QString());
}

// A message of the table's: a sentence in Thai, then "(code: words)" on a line of its own.
void checkShape(const QString &message, const QString &code)
{
    const QStringList lines = message.split(QLatin1Char('\n'));
    // A failed check leaves this helper only, and the calling test runs on. The size is checked
    // first because lines[1] is read below; library words with a line break of their own would
    // fail here as well.
    QVERIFY2(lines.size() == 2, qPrintable(message));
    // The range is the Unicode block for Thai; a single letter from it is enough.
    QVERIFY2(lines[0].contains(QRegularExpression(QStringLiteral("[\\x{0E00}-\\x{0E7F}]"))),
             qPrintable(message));
    QVERIFY2(lines[1].startsWith(QStringLiteral("(%1: ").arg(code)) && lines[1].endsWith(QLatin1Char(')')),
             qPrintable(message));
}

// The connection lives only for this call, whether open() succeeds or throws, so one attempt
// leaves nothing behind for the next. Callers wrap it in failureOf to get at the error.
void openWith(const ConnectionConfig &config)
{
    Connection c;
    assignConnectionConfig(c, config);
    c.open();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share one server. A test
// that changes a global setting or fills a table must therefore put it back, and a test that needs
// the server running belongs before stoppedServer. Those after it only hand numbers and words to
// ErrorTable and need no server.
class TestErrorTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Tables in the system tablespace, which cannot grow past 12 MB: a table fills up the way
        // it does on a full disk, at once instead of after the server's wait for space.
        QString out;
        // Both options are needed for fullTable: without the second, InnoDB gives each table a
        // file of its own that can grow, and the fixed 12 MB would not limit it.
        QVERIFY2(m_server.create({QStringLiteral("--innodb-data-file-path=ibdata1:12M"),
                                  QStringLiteral("--innodb-file-per-table=0")},
                                 &out),
                 qPrintable(out));
        QVERIFY(m_server.createDatabase(QStringLiteral("books")));
        // Three accounts, because the server's answer depends on rights. The clerk has rights on
        // books alone, so another database name gives 1044 whether it exists or not; 'everywhere'
        // may read all databases and so learns that one is missing (1049); 'stranger' can log in
        // but may use no database. None has administrative rights, so read_only applies to the
        // clerk's writes.
        QVERIFY(m_server.sql(
            QStringLiteral("create user '%1'@'127.0.0.1' identified by '%2'; "
                           "grant select, insert, update, delete on books.* to '%1'@'127.0.0.1'; "
                           "create user 'stranger'@'127.0.0.1' identified by 'x'; "
                           "create user 'everywhere'@'127.0.0.1' identified by '%2'; "
                           "grant select on *.* to 'everywhere'@'127.0.0.1';")
                .arg(kUser, kPassword)));
    }

    // Faults made for real: the code the library gives and what the sentence names.
    void opening_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("begins");
        // Text the Thai line must contain. "port" and "socket" are placeholders that opening()
        // replaces, since the real values are known only once the server runs.
        QTest::addColumn<QString>("names");
        QTest::newRow("wrong port") << "port"
                                    << "2002"
                                    << "เซิร์ฟเวอร์ 127.0.0.1 ปฏิเสธการเชื่อมต่อที่พอร์ต"
                                    << "port";
        QTest::newRow("no server at the socket") << "socket"
                                                 << "2002"
                                                 << "ติดต่อเซิร์ฟเวอร์ฐานข้อมูลในเครื่องนี้ทาง"
                                                 << "socket";
        QTest::newRow("wrong password") << "password"
                                        << "1045"
                                        << "เซิร์ฟเวอร์ 127.0.0.1 ไม่ยอมรับชื่อผู้ใช้ clerk"
                                        << "ตรวจชื่อผู้ใช้และรหัสผ่าน";
        QTest::newRow("missing database") << "database"
                                          << "1049"
                                          << "ไม่มีฐานข้อมูลชื่อ no_books"
                                          << "no_books";
        // The server does not tell this account whether the database exists, so the sentence has
        // to leave both possibilities open.
        QTest::newRow("missing database, rights on one only")
            << "database of one"
            << "1044"
            << "ผู้ใช้ clerk ไม่มีสิทธิ์ใช้ฐานข้อมูล no_books หรือไม่มีฐานข้อมูลชื่อนี้"
            << "no_books";
        QTest::newRow("no rights on the database") << "rights"
                                                   << "1044"
                                                   << "ผู้ใช้ stranger ไม่มีสิทธิ์ใช้ฐานข้อมูล books"
                                                   << "books";
    }
    void opening()
    {
        QFETCH(QString, fault);
        QFETCH(QString, code);
        QFETCH(QString, begins);
        QFETCH(QString, names);
        // Starts from settings that work, and each fault below spoils one part, so the code that
        // comes back belongs to that fault.
        ConnectionConfig c = m_server.tcpConfig(QStringLiteral("books"), kUser, kPassword);
        QString freePort;
        QVERIFY(PrivateServer::lib(QStringLiteral("free_port"), &freePort));
        // The helper's output is text and may end in a line break, hence the trimming before it is
        // read as a number.
        if (fault == QLatin1String("port")) c.port = freePort.trimmed().toInt();
        if (fault == QLatin1String("socket")) {
            c.server = QStringLiteral("localhost");
            c.socket = m_server.dir() + QStringLiteral("/nobody.sock");
        }
        if (fault == QLatin1String("password")) c.password = QStringLiteral("ผิด");
        if (fault == QLatin1String("database")) {
            // The whole configuration is replaced, because the clerk would be answered with 1044
            // here instead of 1049.
            c = m_server.tcpConfig(QStringLiteral("no_books"), QStringLiteral("everywhere"), kPassword);
        }
        if (fault == QLatin1String("database of one")) c.database = QStringLiteral("no_books");
        // The password is the right one for this account, so the login passes and only the right
        // to the database is missing.
        if (fault == QLatin1String("rights")) {
            c.username = QStringLiteral("stranger");
            c.password = QStringLiteral("x");
        }
        const DbError e = failureOf([&] { openWith(c); });
        QCOMPARE(e.nativeCode(), code);
        checkShape(e.message(), code);
        QVERIFY2(e.message().startsWith(begins), qPrintable(e.message()));
        const QString named = names == QLatin1String("port")     ? QString::number(c.port)
                              : names == QLatin1String("socket") ? c.socket
                                                                 : names;
        // Only the first line is searched: the library's words on the second may hold the same
        // name and would hide a Thai sentence that leaves it out.
        QVERIFY2(e.message().split(QLatin1Char('\n'))[0].contains(named), qPrintable(e.message()));
    }

    // A read-only server refuses a save; the clerk hears that, and that nothing changed.
    void readOnlyServer()
    {
        Connection c;
        assignConnectionConfig(c, m_server.tcpConfig(QStringLiteral("books"), kUser, kPassword));
        c.open();
        QVERIFY(m_server.sql(QStringLiteral("set global read_only = 1")));
        const DbError e = failureOf([&] {
            c.exec(QStringLiteral("insert into category (category) values ('ค่าแรง')"), {},
                   Connection::Kind::Write);
        });
        // Switched back before the checks, since a failed one returns at once and would leave the
        // server read-only for the tests that follow.
        QVERIFY(m_server.sql(QStringLiteral("set global read_only = 0")));
        QCOMPARE(e.nativeCode(), QStringLiteral("1290"));
        checkShape(e.message(), QStringLiteral("1290"));
        QVERIFY2(e.message().startsWith(QStringLiteral("เซิร์ฟเวอร์ฐานข้อมูลเปิดให้อ่านได้อย่างเดียว (read-only)")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(kUnchanged), qPrintable(e.message()));
        // The Thai opening has the word without the leading dashes, so this looks for the option
        // as the server itself writes it.
        QVERIFY(e.message().contains(QLatin1String("--read-only")));
    }

    // A table that cannot grow names itself.
    void fullTable()
    {
        Connection c;
        assignConnectionConfig(c, m_server.tcpConfig(QStringLiteral("books"), kUser, kPassword));
        // The empty code lets the loop below start.
        DbError e{QString(), QString()};
        // A Thai letter takes three bytes in UTF-8, so a row carries 750 bytes of text and an
        // insert of 2000 rows about 1.5 MB. Some eight inserts go past 12 MB; the 200 rounds below
        // are only a bound that ends the loop if the table never fills.
        const QString text(250, QChar(0x0E01));
        // seq_1_to_2000 comes from MariaDB's Sequence engine, which supplies the numbers without a
        // stored table.
        const QString fill =
            QStringLiteral(
                "insert into receive (project_id, receive_date, receive_value, receive_user, receive_text) "
                "select 1, '2024-01-01', 1, 'admin', '%1' from seq_1_to_2000")
                .arg(text);
        // Stops at the first error whatever its code; whether it was the full table is decided by
        // the comparison with 1114.
        for (int i = 0; i < 200 && e.nativeCode().isEmpty(); ++i)
            e = failureOf([&] { c.exec(fill, {}, Connection::Kind::Write); });
        // Emptied before the checks, so that a failed one does not leave the tablespace full for
        // later tests.
        QVERIFY(m_server.sql(QStringLiteral("truncate table books.receive")));
        QCOMPARE(e.nativeCode(), QStringLiteral("1114"));
        checkShape(e.message(), QStringLiteral("1114"));
        QVERIFY2(e.message().startsWith(QStringLiteral("ตาราง receive ในฐานข้อมูลเต็ม")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(kUnchanged), qPrintable(e.message()));
    }

    // The server's smallest limit is 10 sessions; the eleventh is refused.
    void tooManyConnections()
    {
        QVERIFY(m_server.sql(QStringLiteral("set global max_connections = 10")));
        // Each connection has to stay alive to keep its session taken. The pointers also keep the
        // objects in place while the vector grows.
        std::vector<std::unique_ptr<Connection>> open;
        DbError e{QString(), QString()};
        // Twenty attempts are well above the limit of 10, so the loop ends even if no refusal
        // comes.
        for (int i = 0; i < 20 && e.nativeCode().isEmpty(); ++i) {
            open.push_back(std::make_unique<Connection>());
            assignConnectionConfig(*open.back(),
                                   m_server.tcpConfig(QStringLiteral("books"), kUser, kPassword));
            e = failureOf([&] { open.back()->open(); });
        }
        // Frees the sessions first, then raises the limit, both ahead of the checks so a failure
        // does not starve later tests of connections.
        open.clear();
        QVERIFY(m_server.sql(QStringLiteral("set global max_connections = 151")));
        QCOMPARE(e.nativeCode(), QStringLiteral("1040"));
        checkShape(e.message(), QStringLiteral("1040"));
        QVERIFY2(e.message().startsWith(QStringLiteral("เซิร์ฟเวอร์ 127.0.0.1 มีผู้เชื่อมต่อเต็มจำนวนแล้ว")),
                 qPrintable(e.message()));
    }

    // Last: the server stopped refuses at its port and is absent at its socket.
    void stoppedServer()
    {
        m_server.stop();
        // The same settings worked in the earlier tests, so only the stopped server can be the
        // cause.
        const DbError tcp =
            failureOf([&] { openWith(m_server.tcpConfig(QStringLiteral("books"), kUser, kPassword)); });
        QCOMPARE(tcp.nativeCode(), QStringLiteral("2002"));
        QVERIFY2(tcp.message().contains(QStringLiteral("ปฏิเสธการเชื่อมต่อที่พอร์ต %1").arg(m_server.port())),
                 qPrintable(tcp.message()));
        // Both ways of connecting give 2002, so the sentence must tell them apart: this one names
        // the socket's path, the one above the port.
        const DbError socket = failureOf([&] { openWith(m_server.rootConfig(QStringLiteral("books"))); });
        QCOMPARE(socket.nativeCode(), QStringLiteral("2002"));
        QVERIFY2(socket.message().contains(m_server.socket()), qPrintable(socket.message()));
    }

    // Faults that cannot be made here, by their numbers and the library's words.
    void byNumber_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("begins");
        // The stage travels through the table as an int, a type Qt Test can store without
        // registration, and byNumber() casts it back.
        const int connect = int(ErrorTable::Stage::Connect), read = int(ErrorTable::Stage::Read),
                  write = int(ErrorTable::Stage::Write);
        QTest::newRow("unreachable") << 2003u << "Can't connect to server on 'db.office' (110)" << connect
                                     << "ติดต่อเซิร์ฟเวอร์ db.office ที่พอร์ต 3307 ไม่ได้";
        QTest::newRow("unreachable, still connecting")
            << 2003u << "Can't connect to server on 'db.office' (115)" << connect
            << "ติดต่อเซิร์ฟเวอร์ db.office ที่พอร์ต 3307 ไม่ได้";
        // Same code as the two rows above; only the system's error number in brackets differs, and
        // it turns "cannot be reached" into "refuses at the port".
        QTest::newRow("refused on Windows") << 2003u << "Can't connect to server on 'db.office' (10061)"
                                            << connect << "เซิร์ฟเวอร์ db.office ปฏิเสธการเชื่อมต่อที่พอร์ต 3307";
        QTest::newRow("unknown host") << 2005u << "Unknown server host 'db.office' (-2)" << connect
                                      << "ไม่พบเครื่องชื่อ db.office ในเครือข่าย";
        QTest::newRow("account wants TLS")
            << 1045u << "Access denied for user 'clerk'@'10.0.0.5' (using password: YES)" << connect
            << "เซิร์ฟเวอร์ db.office ไม่ยอมรับชื่อผู้ใช้ clerk";
        // Code 2026 covers this row and the next, so the choice of sentence has to come from the
        // library's words.
        QTest::newRow("TLS not offered")
            << 2026u << "TLS/SSL error: SSL is required, but the server does not support it" << connect
            << "เซิร์ฟเวอร์ db.office ไม่รองรับการเชื่อมต่อแบบเข้ารหัส";
        QTest::newRow("TLS failed") << 2026u << "TLS/SSL error: unexpected eof" << connect
                                    << "ตั้งการเชื่อมต่อแบบเข้ารหัส (TLS) กับเซิร์ฟเวอร์ db.office ไม่สำเร็จ";
        QTest::newRow("insecure transport") << 3159u << "Connections using insecure transport are prohibited"
                                            << connect << "เซิร์ฟเวอร์ db.office รับเฉพาะการเชื่อมต่อแบบเข้ารหัส";
        QTest::newRow("user's connections")
            << 1203u << "User clerk already has more than 'max_user_connections'" << connect
            << "ผู้ใช้ clerk เชื่อมต่อครบจำนวน";
        QTest::newRow("host not allowed") << 1130u << "Host '10.0.0.5' is not allowed to connect" << connect
                                          << "เซิร์ฟเวอร์ db.office ไม่อนุญาตให้เครื่องนี้";
        QTest::newRow("silent at the handshake") << 2013u
                                                 << "Lost connection to server at 'handshake: reading "
                                                    "initial communication packet', system error: 110"
                                                 << connect << "ติดต่อเซิร์ฟเวอร์ db.office ที่พอร์ต 3307 ไม่ได้";
        // Again one code with two meanings: silence at the first packet reads as a server out of
        // reach, a break at a later packet as a connection lost.
        QTest::newRow("lost while opening")
            << 2013u << "Lost connection to server at 'reading authorization packet'" << connect
            << "การเชื่อมต่อกับเซิร์ฟเวอร์ db.office พอร์ต 3307 ขาดหาย";
        QTest::newRow("gone") << 2006u << "Server has gone away" << read
                              << "การเชื่อมต่อกับเซิร์ฟเวอร์ db.office พอร์ต 3307 ขาดหาย";
        QTest::newRow("MySQL read-only")
            << 1836u << "Running in read-only mode" << write << "เซิร์ฟเวอร์ฐานข้อมูลเปิดให้อ่านได้อย่างเดียว";
        QTest::newRow("disk full") << 1021u << "Disk full (./books/receive.ibd); waiting for someone" << write
                                   << "ดิสก์ของเซิร์ฟเวอร์ฐานข้อมูลเต็ม";
        // The code tells only of a failed write; the Errcode 28 within the words makes it the same
        // sentence as a full disk.
        QTest::newRow("write error, no space")
            << 3u << "Error writing file './books/x' (Errcode: 28 \"No space left on device\")" << write
            << "ดิสก์ของเซิร์ฟเวอร์ฐานข้อมูลเต็ม";
        QTest::newRow("no rights on a table") << 1142u << "INSERT command denied to user 'clerk'@'10.0.0.5'"
                                              << write << "ผู้ใช้ clerk ไม่มีสิทธิ์ทำรายการนี้";
        QTest::newRow("lock wait, save")
            << 1205u << "Lock wait timeout exceeded" << write << "รายการนี้กำลังถูกผู้อื่นใช้งานอยู่";
        // Same code and words as the row above with another stage: a save speaks of the entry, a
        // read of the data.
        QTest::newRow("lock wait, read")
            << 1205u << "Lock wait timeout exceeded" << read << "ข้อมูลนี้กำลังถูกผู้อื่นใช้งานอยู่";
        QTest::newRow("deadlock") << 1213u << "Deadlock found when trying to get lock" << write
                                  << "รายการนี้ชนกับการบันทึกของผู้อื่นพอดี";
        // The three "unknown" rows check the fallback sentences, one for each stage.
        QTest::newRow("unknown, opening")
            << 2048u << "Invalid connection handle" << connect << "เชื่อมต่อฐานข้อมูลที่ db.office พอร์ต 3307 ไม่ได้";
        QTest::newRow("unknown, save") << 1406u << "Data too long for column 'pay_to' at row 1" << write
                                       << "ฐานข้อมูลไม่รับรายการนี้ ข้อมูลยังไม่ถูกเปลี่ยนแปลง";
        QTest::newRow("unknown, read")
            << 1054u << "Unknown column 'x' in 'field list'" << read << "ฐานข้อมูลไม่ยอมให้อ่านข้อมูลนี้";
    }
    void byNumber()
    {
        QFETCH(uint, code);
        QFETCH(QString, words);
        QFETCH(int, stage);
        QFETCH(QString, begins);
        // The host and port are the ones written out in the expected sentences. The socket is
        // empty and the last value, encrypted, is false.
        const ErrorTable::Place office{QStringLiteral("db.office"), 3307,  QString(),
                                       QStringLiteral("books"),     kUser, false};
        const QString m = ErrorTable::message(code, words, office, ErrorTable::Stage(stage));
        checkShape(m, QString::number(code));
        QVERIFY2(m.startsWith(begins), qPrintable(m));
        // The library's words must come through whole and unchanged, for instance "(2006: Server
        // has gone away)" at the very end.
        QVERIFY2(m.endsWith(QStringLiteral("(%1: %2)").arg(code).arg(words)), qPrintable(m));
        // When the connection is lost during a write, the client cannot know whether the server
        // carried it out, so the promise that nothing changed is asked for only with other codes.
        if (ErrorTable::Stage(stage) == ErrorTable::Stage::Write &&
            !DbError::isConnectionLostCode(QString::number(code)))
            QVERIFY2(m.contains(kUnchanged), qPrintable(m));
    }

    // The hint for an account that wants TLS comes only when the session was not encrypted.
    void accessDeniedHintsAtEncryption()
    {
        ErrorTable::Place p{QStringLiteral("db.office"), 3306,  QString(),
                            QStringLiteral("books"),     kUser, false};
        const QString words = QStringLiteral("Access denied for user 'clerk'@'x' (using password: YES)");
        QVERIFY(ErrorTable::message(1045, words, p, ErrorTable::Stage::Connect)
                    .contains(QStringLiteral("บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์")));
        // Code, words and stage stay the same for the second call, so the hint can vanish only
        // because of this flag.
        p.encrypted = true;
        QVERIFY(!ErrorTable::message(1045, words, p, ErrorTable::Stage::Connect)
                     .contains(QStringLiteral("บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์")));
    }

    // The database's own refusal (a trigger's SIGNAL) stays as its author wrote it.
    void signalIsShownAsWritten()
    {
        const ErrorTable::Place p;
        // Compared as a whole: no code and no second line may be added, so checkShape does not
        // apply here.
        QCOMPARE(ErrorTable::message(1644, QStringLiteral("ลบหมวดหมู่นี้ไม่ได้"), p, ErrorTable::Stage::Write),
                 QStringLiteral("ลบหมวดหมู่นี้ไม่ได้"));
    }

private:
    PrivateServer m_server;
};

// Runs with a QCoreApplication, so no display is needed, but a test added here cannot create
// widgets.
QTEST_GUILESS_MAIN(TestErrorTable)
#include "tst_error_table.moc"
