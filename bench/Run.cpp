/*
 * Times the program's windows, exports, PDFs, saves and backups beside other programs and bare
 * loops, and prints the figures as a Markdown table with notes. runCommand() prepares the database
 * and hands one RunState to the steps, which append their lines and notes to it. The table is
 * printed after the last step, so a step that throws leaves none. The client's start-up is
 * measured before the other steps because its median is taken off the client's later figures.
 * Memory and cold openings are measured in child processes, which run the commands near the end
 * and report in one printed line that a pattern here reads back.
 */
#include "Run.h"

#include "BackupBench.h"
#include "Errors.h"
#include "ExportBench.h"
#include "Money.h"
#include "PdfBench.h"
#include "ProjectStatement.h"
#include "Scenes.h"
#include "Seed.h"
#include "SqlText.h"
#include "StartBench.h"
#include "StatementPrint.h"
#include "WriteBench.h"
#include "core/DBModule.h"

#include <mysql.h>

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

namespace {

// Times in milliseconds. Ratios are made from the medians; min and max show the spread in the
// table.
struct Stats
{
    double median = 0;
    double min = 0;
    double max = 0;
    double stall = -1; // the longest gap of the heartbeat in any timed run; -1: not measured
};

// A 5 ms heartbeat on the bench's thread, which is the measured windows' thread: the longest gap
// between two of its ticks during a step is the longest those windows could not repaint or
// answer.
class Heartbeat
{
public:
    // Made by the first call, on that call's thread. Its timer ticks only while that thread runs
    // an event loop, which is what makes a blocked loop visible.
    static Heartbeat &instance()
    {
        static Heartbeat beat;
        return beat;
    }
    void restart()
    {
        // Clock and marks go back together: with an old m_last the next gap would come out
        // negative and hide the start of the step.
        m_clock.restart();
        m_last = 0;
        m_worst = 0;
    }
    double worstMs()
    {
        // Counts the stretch since the last tick as a gap as well. A step that never returns to
        // the event loop has no tick at all, so 80 ms of blocking is reported as 80 ms.
        tick();
        return double(m_worst) / 1e6;
    }

private:
    Heartbeat()
    {
        // Qt's default coarse timer allows itself some drift, which would show up as stalls. Even
        // with this one, a step that outlasts the interval shows about 5 ms and not 0.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Nanoseconds since restart(): the time of the latest tick, and below it the longest gap so
    // far.
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// Takes a copy because it sorts. An even count averages the two middle values: 10, 12, 14 and 20
// give 13. No samples give zeros, and the stall stays at -1 until the caller fills it in.
Stats statsOf(QVector<double> v)
{
    Stats s;
    if (v.isEmpty()) return s;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.min = v.first();
    s.max = v.last();
    return s;
}

// One untimed warm-up run, then `runs` timed ones, in milliseconds; `before` runs untimed ahead
// of each.
Stats measure(int runs, const std::function<void()> &step, const std::function<void()> &before = {})
{
    // The warm-up gets its preparation too, so that it does the same work as the timed runs.
    if (before) before();
    step();
    QVector<double> times;
    double stall = 0;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        // Restarted after the preparation, so that a long untimed reset is not taken for a stall
        // of the step.
        Heartbeat::instance().restart();
        QElapsedTimer t;
        t.start();
        step();
        times.append(t.nsecsElapsed() / 1e6);
        // The worst of all timed runs and not their median: a window that freezes once in five
        // runs shows it.
        stall = std::max(stall, Heartbeat::instance().worstMs());
    }
    Stats s = statsOf(times);
    s.stall = stall;
    return s;
}

// One timed run without a warm-up, for a step too long to repeat.
Stats measureOnce(const std::function<void()> &step)
{
    Heartbeat::instance().restart();
    QElapsedTimer t;
    t.start();
    step();
    const double elapsed = t.nsecsElapsed() / 1e6;
    // In the order median, min, max, stall; the single sample stands for the first three.
    Stats s{elapsed, elapsed, elapsed, Heartbeat::instance().worstMs()};
    return s;
}

// Ours and the peers', one after the other in every round, so a busy machine slows all alike.
// One untimed warm-up round first; `before` runs untimed ahead of each step.
QVector<Stats> measureTurns(int runs, const QList<std::function<void()>> &steps,
                            const std::function<void()> &before = {})
{
    QVector<QVector<double>> times(steps.size());
    QVector<double> stalls(steps.size(), 0);
    // Round 0 is the warm-up and is not recorded: with 5 runs there are six rounds and five
    // samples for each step.
    for (int i = 0; i <= runs; ++i) {
        for (qsizetype side = 0; side < steps.size(); ++side) {
            if (before) before();
            Heartbeat::instance().restart();
            QElapsedTimer t;
            t.start();
            steps[side]();
            if (i > 0) {
                times[side].append(t.nsecsElapsed() / 1e6);
                stalls[side] = std::max(stalls[side], Heartbeat::instance().worstMs());
            }
        }
    }
    // Results keep the order of the steps, and callers pick them by position.
    QVector<Stats> out;
    for (qsizetype side = 0; side < steps.size(); ++side) {
        out << statsOf(times[side]);
        out.last().stall = stalls[side];
    }
    return out;
}

std::pair<Stats, Stats> measurePair(int runs, const std::function<void()> &ours,
                                    const std::function<void()> &peer,
                                    const std::function<void()> &before = {})
{
    // Our figure comes first and the peer's second, the order in which callers unpack the pair.
    const QVector<Stats> s = measureTurns(runs, {ours, peer}, before);
    return {s[0], s[1]};
}

// Runs a program to completion with its output thrown away; throws when it fails.
void runProgram(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(),
                const QString &home = QString())
{
    QProcess p;
    // The system discards the output, so the bench spends no time reading and holding what it
    // would throw away. Standard error is still collected, for the message below.
    p.setStandardOutputFile(QProcess::nullDevice());
    if (!home.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home); // its settings go there
        p.setProcessEnvironment(env);
    }
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw AppError(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()));
    if (!input.isEmpty()) p.write(input);
    // Marks the end of the input. A client that reads its script from standard input would
    // otherwise wait for more, and the wait below has no time limit.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    // A crash counts as a failure just as a non-zero exit code does.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw AppError(QStringLiteral("%1 failed (exit %2): %3")
                           .arg(program)
                           .arg(p.exitCode())
                           .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
}

// The rows the mariadb client prints for a script (its --batch output has a header line, and
// escapes newlines inside values).
int clientRows(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw AppError(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()));
    p.write(input);
    p.closeWriteChannel();
    QByteArray out;
    // Takes the output as it arrives, looking at least once a second whether the process has
    // ended.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    // Picks up what came between the last read and the exit.
    out += p.readAllStandardOutput();
    if (p.exitCode() != 0)
        throw AppError(
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError())));
    const qsizetype lines = out.count('\n');
    // One line is the header, so 101 newlines are 100 rows, and no output at all is 0. This holds
    // for a script with a single result, since just one header is taken off.
    return lines > 0 ? int(lines - 1) : 0;
}

// Runs a program to completion and returns what it printed; throws when it fails.
QString programOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw AppError(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()));
    // The child is given no input; closing the channel keeps one that tries to read from waiting.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // What the child printed goes into the message along with its standard error, as the reason
    // may be in either.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw AppError(
            QStringLiteral("%1 %2 failed: %3%4")
                .arg(program, args.value(0), out, QString::fromLocal8Bit(p.readAllStandardError())));
    return out;
}

bool programExists(const QString &program)
{
    // A path is taken as it is (Windows writes them with either slash); a bare name is looked up.
    if (program.contains(QLatin1Char('/')) || program.contains(QDir::separator()))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString sqlStringLiteral(const QString &s)
{
    QString e = s;
    // Backslashes go first. After the quotes, the backslash just put before a quote would be
    // doubled too, and the quote would end the literal. It relies on the server taking a backslash
    // as an escape, which is its default.
    e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    e.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

// A value the bench itself generated, written as a typed SQL literal for the mariadb client.
QString sqlLiteral(const QVariant &v)
{
    // Goes by the type the variant holds, so a number kept as text is refused and not converted.
    if (v.metaType().id() == QMetaType::QDate)
        return QStringLiteral("DATE '%1'").arg(v.toDate().toString(Qt::ISODate));
    if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    throw AppError(QStringLiteral("the bench passes only dates and whole numbers to the mariadb client"));
}

// The value bound to a name; of a name bound twice the first, as the program's driver takes it.
const QVariant &bindingValue(const Bindings &params, const QString &name)
{
    // The reference returned points into params and lives no longer than the caller's list.
    const auto it =
        std::find_if(params.begin(), params.end(), [&](const auto &p) { return p.first == name; });
    if (it == params.end()) throw AppError(QStringLiteral("no value for :%1").arg(name));
    return it->second;
}

// The same statement with the same parameters through the client: a server-side prepared
// statement, as the program's driver runs it.
QByteArray preparedScript(const QString &sql, const Bindings &params)
{
    // Sets one user variable for each placeholder and then lists them in USING in the order of the
    // question marks. For a name n bound to 7 the script holds SET @n = 7; and, after the PREPARE,
    // EXECUTE bench_stmt USING @n; so a name that occurs twice is set twice and listed twice.
    QStringList names;
    const QString q = positional(sql, &names);
    QString script;
    QStringList vars;
    for (const QString &n : names) {
        script += QStringLiteral("SET @%1 = %2;\n").arg(n, sqlLiteral(bindingValue(params, n)));
        vars << QLatin1Char('@') + n;
    }
    script += QStringLiteral("PREPARE bench_stmt FROM %1;\n").arg(sqlStringLiteral(q));
    // USING needs at least one variable, hence the shorter form for a statement without
    // parameters.
    script += vars.isEmpty()
                  ? QStringLiteral("EXECUTE bench_stmt;\n")
                  : QStringLiteral("EXECUTE bench_stmt USING %1;\n").arg(vars.join(QStringLiteral(", ")));
    return script.toUtf8();
}

// The statement with its parameters written in as literals, for the text protocol.
QByteArray inlineStatement(const QString &sql, const Bindings &params)
{
    QStringList names;
    const QString q = positional(sql, &names);
    QString out;
    qsizetype next = 0;
    // Each question mark takes the next name: with n named twice and bound to 7, "a = ? or b = ?"
    // becomes "a = 7 or b = 7".
    for (const QChar c : q) {
        if (c != QLatin1Char('?')) {
            out += c;
            continue;
        }
        // More question marks than names means that one of them is no placeholder. It throws here
        // and does not send a statement with its values in the wrong places.
        if (next >= names.size()) throw AppError(QStringLiteral("a ? the statement does not name"));
        out += sqlLiteral(bindingValue(params, names.at(next++)));
    }
    return out.toUtf8();
}

// The least a client can do with a result: the same statement through the MariaDB client
// library, rows taken as they arrive (mysql_use_result), every field touched, none converted.
class FetchFloor
{
public:
    explicit FetchFloor(const ConnectionConfig &cfg) : m_mysql(mysql_init(nullptr))
    {
        // Has to come before mysql_real_connect(), which uses the options set so far.
        mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const QByteArray host = cfg.server.toUtf8(), user = cfg.username.toUtf8(),
                         password = cfg.password.toUtf8(), db = cfg.database.toUtf8(),
                         socket = cfg.socket.toUtf8();
        if (!mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(),
                                db.constData(), unsigned(cfg.port),
                                socket.isEmpty() ? nullptr : socket.constData(), 0))
            throw AppError(QStringLiteral("fetch floor: %1").arg(QString::fromUtf8(mysql_error(m_mysql))));
    }
    ~FetchFloor() { mysql_close(m_mysql); }
    // One owner for the handle: a copy would close it a second time.
    FetchFloor(const FetchFloor &) = delete;
    FetchFloor &operator=(const FetchFloor &) = delete;

    // Returns the rows; `touched` keeps the compiler from leaving the reads out.
    int run(const QByteArray &sql)
    {
        // Adds up each field's length and first byte. The test of row[i] comes first because a
        // NULL arrives as a null pointer, and an empty text has no first byte to add.
        return each(sql, nullptr, [this](MYSQL_ROW row, const unsigned long *lengths, unsigned fields) {
            for (unsigned i = 0; i < fields; ++i)
                touched += lengths[i] + (row[i] && lengths[i] ? (unsigned char)row[i][0] : 0);
        });
    }
    // Grows from run to run; nothing here sets it back.
    quint64 touched = 0;

    // The same loop, keeping every field's bytes for a bare table to show.
    void fetch(const QByteArray &sql, FetchedRows &out)
    {
        // Cells go into one flat list, row after row: with 5 columns, row 2 and column 3, both
        // counted from 0, are at 2 * 5 + 3 = 13. The bytes are copied, because the library reuses
        // the row's memory. A NULL becomes an array without bytes. The list is added to and not
        // cleared, so out should come in empty.
        each(sql, &out.names, [&out](MYSQL_ROW row, const unsigned long *lengths, unsigned fields) {
            for (unsigned i = 0; i < fields; ++i)
                out.cells << QByteArray(row[i], row[i] ? qsizetype(lengths[i]) : 0);
        });
    }

    // The receipts the save bench writes, through one insert prepared once and run for each row
    // on this open session: the floor of saving them one by one.
    void insertPrepared(int projectId, int count, const QDate &date)
    {
        static const QByteArray sql(
            "insert into receive (project_id, receive_date, receive_value, receive_user, "
            "receive_text) values (?, ?, ?, ?, ?)");
        MYSQL_STMT *stmt = mysql_stmt_init(m_mysql);
        // Copies the message before closing the statement it belongs to, then throws, so nothing
        // after a fail() is reached.
        const auto fail = [&] {
            const QString why = QString::fromUtf8(mysql_stmt_error(stmt));
            mysql_stmt_close(stmt);
            throw AppError(QStringLiteral("insert floor: %1").arg(why));
        };
        if (mysql_stmt_prepare(stmt, sql.constData(), (unsigned long)sql.size()) != 0) fail();
        const QByteArray user = writebench::user().toUtf8();
        MYSQL_TIME day{};
        day.year = unsigned(date.year());
        day.month = unsigned(date.month());
        day.day = unsigned(date.day());
        day.time_type = MYSQL_TIMESTAMP_DATE;
        int project = projectId;
        for (int i = 0; i < count; ++i) {
            // The binds below hold pointers to these bytes, so both arrays have to live until the
            // execute has returned. They are made and bound anew for each row.
            QByteArray amount = writebench::amountOf(i).toDecimalString().toUtf8();
            QByteArray text = writebench::textOf(i).toUtf8();
            unsigned long lengths[5] = {0, 0, (unsigned long)amount.size(), (unsigned long)user.size(),
                                        (unsigned long)text.size()};
            MYSQL_BIND b[5];
            std::memset(b, 0, sizeof b);
            b[0].buffer_type = MYSQL_TYPE_LONG;
            b[0].buffer = &project;
            b[1].buffer_type = MYSQL_TYPE_DATE;
            b[1].buffer = &day;
            // The amount travels as decimal text, so it is not rounded to a binary fraction on the
            // way.
            b[2].buffer_type = MYSQL_TYPE_NEWDECIMAL;
            b[2].buffer = amount.data();
            b[3].buffer_type = MYSQL_TYPE_STRING;
            b[3].buffer = const_cast<char *>(user.constData());
            b[4].buffer_type = MYSQL_TYPE_STRING;
            b[4].buffer = text.data();
            // The first two parameters have a size fixed by their type; the three texts need
            // theirs stated, and the length is passed by pointer, so the array must outlive the
            // execute as well.
            for (int k = 2; k < 5; ++k) {
                b[k].buffer_length = lengths[k];
                b[k].length = &lengths[k];
            }
            if (mysql_stmt_bind_param(stmt, b) != 0 || mysql_stmt_execute(stmt) != 0) fail();
        }
        mysql_stmt_close(stmt);
    }

private:
    // Runs sql and hands each row to take as it arrives (mysql_use_result); returns the rows.
    template <class Take> int each(const QByteArray &sql, QStringList *names, Take take)
    {
        if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size()) != 0)
            throw AppError(QStringLiteral("fetch floor: %1").arg(QString::fromUtf8(mysql_error(m_mysql))));
        // Rows are sent while they are read, so the result has to be taken to its end and freed
        // before this session can run another statement.
        MYSQL_RES *res = mysql_use_result(m_mysql);
        // A statement that returns no result set ends here too, so sql must be a query.
        if (!res)
            throw AppError(QStringLiteral("fetch floor: %1").arg(QString::fromUtf8(mysql_error(m_mysql))));
        const unsigned fields = mysql_num_fields(res);
        // The names are filled in before the first row is handed over, and only when the caller
        // asks for them.
        if (names) {
            const MYSQL_FIELD *defs = mysql_fetch_fields(res);
            for (unsigned i = 0; i < fields; ++i)
                *names << QString::fromUtf8(defs[i].name);
        }
        int rows = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            // The row and its lengths hold until the next fetch; take has to copy what it wants to
            // keep.
            take(row, mysql_fetch_lengths(res), fields);
            ++rows;
        }
        // A null row ends the loop at the end of the result and also on an error in the middle of
        // it. The error number tells the two apart, and without it a cut-off result would pass for
        // a short one.
        const bool failed = mysql_errno(m_mysql) != 0;
        mysql_free_result(res);
        if (failed)
            throw AppError(QStringLiteral("fetch floor: %1").arg(QString::fromUtf8(mysql_error(m_mysql))));
        return rows;
    }

    MYSQL *m_mysql;
};

// Resident memory of the probe's process at four moments: before the load, at its peak, after it,
// and after free pages went back to the system.
struct MemoryFigures
{
    int rows = 0;
    qint64 baseKiB = 0;
    qint64 peakKiB = 0;
    qint64 afterKiB = 0;
    qint64 trimmedKiB = 0;
};

#ifdef Q_OS_LINUX
// The file has lines such as "VmRSS:   12345 kB"; the text after the colon is trimmed and its
// first word taken, 12345. The colon belongs to the key so that a longer name with the same
// beginning does not match. A file that cannot be opened or a key that is absent gives -1.
qint64 statusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
#endif

// One row of the printed table, with its cells already formatted. A cell nobody sets is printed
// empty, except the stall, which starts as a dash.
struct Line
{
    QString measure;
    QString ours;
    QString stall = QStringLiteral("–"); // ours only: the peers are other programs
    QString peer;
    QString peerValue;
    QString ratio;
    QString target;
    QString met;
};

QString ms(const Stats &s)
{
    // Keeps about three digits, each figure by its own size: 3.14159 becomes 3.14, 42.42 becomes
    // 42.4 and 137.6 becomes 138.
    auto f = [](double v) {
        return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'f', v >= 10 ? 1 : 2);
    };
    return QStringLiteral("%1 ms [%2–%3]").arg(f(s.median), f(s.min), f(s.max));
}

QString stallText(const Stats &s)
{
    // The -1 of a figure that was not measured, such as one derived from a child's report.
    if (s.stall < 0) return QStringLiteral("–");
    return QStringLiteral("%1 ms").arg(s.stall, 0, 'f', s.stall >= 10 ? 0 : 1);
}

// The time and the longest stall of our side of a line.
void setOurs(Line &l, const Stats &s)
{
    l.ours = ms(s);
    l.stall = stallText(s);
}

QString ratioText(double r)
{
    return QString::number(r, 'f', r >= 10 ? 1 : 2) + QLatin1Char('x');
}

QString yesNo(bool ok)
{
    // The asterisks make a missed goal bold in Markdown.
    return ok ? QStringLiteral("yes") : QStringLiteral("**no**");
}

QString thousands(qint64 n)
{
    QString s = QString::number(n);
    // Works from the right, so a comma put in does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. It expects numbers from 0 up, since a minus sign would
    // be counted as a digit.
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

QString cpuName()
{
#ifdef Q_OS_LINUX // the processor's model name is in Linux's /proc only
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }
#endif
    // Also reached on Linux when the file has no "model name" line, as on some ARM machines; the
    // answer is then an architecture such as arm64.
    return QSysInfo::currentCpuArchitecture();
}

// A session without a database, to create and drop the run's own.
void openAdmin(Connection &c, const BenchOptions &o)
{
    openSession(c, connectionConfig(o, QString()));
}

// A database of the run's own, made from the schema on the admin session and dropped again when
// this goes (a step that fails too), unless kept.
class OwnDatabase
{
public:
    OwnDatabase(Connection &admin, QString name, const QString &schema, bool replace = true,
                bool keep = false)
        : m_admin(admin), m_name(std::move(name)), m_keep(keep)
    {
        // Stays outside the try: when the creation itself fails there is nothing of this object's
        // to drop, and the handler must not touch a database that was there before.
        createDatabase(admin, m_name, replace);
        // No destructor runs for an object whose constructor threw, so a schema that fails to load
        // is cleaned up here, whatever keep says.
        try {
            admin.setDatabase(m_name);
            loadSchema(admin, schema);
            // The admin session is shared with other objects and steps, so it is handed back
            // without a database selected.
            admin.setDatabase(QString());
        } catch (...) {
            drop();
            throw;
        }
    }
    ~OwnDatabase()
    {
        if (!m_keep) drop();
    }
    // A copy would drop the same database a second time.
    OwnDatabase(const OwnDatabase &) = delete;
    OwnDatabase &operator=(const OwnDatabase &) = delete;

    const QString &name() const { return m_name; }
    // Generated rows of that size, through the admin session.
    SeedPlan seed(const SeedSize &size)
    {
        m_admin.setDatabase(m_name);
        const SeedPlan plan = seedDatabase(m_admin, size);
        m_admin.setDatabase(QString());
        return plan;
    }

private:
    void drop()
    {
        // Also runs from the destructor, possibly while another exception is on its way, so an
        // AppError is printed and goes no further.
        try {
            // Needed although seed() resets it too: a seeding that threw leaves the session on the
            // very database that is about to go.
            m_admin.setDatabase(QString());
            dropDatabase(m_admin, m_name);
        } catch (const AppError &e) {
            std::fprintf(stderr, "tamsaron-bench: could not drop database %s: %s\n", qPrintable(m_name),
                         e.what());
        }
    }

    // A reference, so the admin session has to outlive this object.
    Connection &m_admin;
    QString m_name;
    bool m_keep;
};

// A temporary folder for a step's files, removed with them when it goes.
std::unique_ptr<QTemporaryDir> stepFolder()
{
    auto dir = std::make_unique<QTemporaryDir>();
    if (!dir->isValid()) throw AppError(QStringLiteral("cannot make a temporary folder"));
    return dir;
}

// Our figure against a peer's, with the goal of at most `goal` times the peer's (0: no goal).
void setAgainst(Line &l, const Stats &ours, const Stats &peer, double goal)
{
    // Fills the peer's side of the line only; our own time and stall are set by the caller.
    l.peerValue = ms(peer);
    l.ratio = ratioText(ours.median / peer.median);
    l.target = goal > 0 ? QStringLiteral("≤ %1x").arg(goal) : QStringLiteral("–");
    // Judged on the exact medians and not on the printed ratio: 30 ms against 20 ms with a goal of
    // 3 is 1.50x and met, as 30 <= 60, while 2.004 prints as 2.00x and still misses a goal of 2.
    l.met = goal > 0 ? yesNo(ours.median <= goal * peer.median) : QString();
}

#ifdef Q_OS_LINUX // the probe's figures come from Linux's /proc
MemoryFigures probeMemory(const BenchOptions &o, const QString &selfPath, const QString &database,
                          const SeedPlan &plan)
{
    QStringList args;
    // A process of its own, so that memory this one gathered in earlier steps does not enter the
    // figures. The dates go over in ISO form, which the child parses back.
    args << QString::fromLatin1(MemoryProbeCommand) << connectionArgs(o)
         << QStringLiteral("--database=") + database
         << QStringLiteral("--ledger-project=") + QString::number(plan.ledgerProject)
         << QStringLiteral("--from=") + plan.from.toString(Qt::ISODate)
         << QStringLiteral("--to=") + plan.to.toString(Qt::ISODate);
    const QString out = programOutput(selfPath, args);
    MemoryFigures m;
    // Has to agree word for word with the line memoryProbeCommand() prints. Only the last figure
    // may be negative; a -1 in another one fails the match and is reported as an error.
    static const QRegularExpression re(
        QStringLiteral("rows=(\\d+) base=(\\d+) peak=(\\d+) after=(\\d+) trimmed=(-?\\d+)"));
    const auto match = re.match(out);
    if (!match.hasMatch()) throw AppError(QStringLiteral("the memory probe said: %1").arg(out));
    m.rows = match.captured(1).toInt();
    m.baseKiB = match.captured(2).toLongLong();
    m.peakKiB = match.captured(3).toLongLong();
    m.afterKiB = match.captured(4).toLongLong();
    m.trimmedKiB = match.captured(5).toLongLong();
    return m;
}
#endif

// What every step of the run shares, and what it reports.
struct RunState
{
    explicit RunState(const BenchOptions &options) : o(options) {}
    // A reference: the options must live as long as the run.
    const BenchOptions &o;
    QString selfPath;
    QString database;
    SeedSize size;
    // Tells the steps which project is the ledger and the first and last day of its rows.
    SeedPlan plan;
    int runs = 5;
    int scale = 1;
    // Not owned. runCommand() sets it before the first step.
    TDataModule1 *module = nullptr;
    bool haveClient = false;
    bool haveSsconvert = false;
    QStringList clientArgs; // --batch --quick
    // Zeros until stepStartup() has run, and zeros for good when the client is not installed.
    Stats startup;          // the client's start and login, `select 1`
    std::unique_ptr<FetchFloor> floor;
    QList<Line> lines;
    QStringList notes;

    bool wanted(const char *m) const { return o.only.isEmpty() || o.only.contains(QString::fromLatin1(m)); }
    // The ledger project's first `days` days: about as many rows as the days' share of the year.
    QDate rangeEnd(int days) const { return qMin(plan.to, plan.from.addDays(days - 1)); }
    void shoot(QWidget *w, const QString &name) const
    {
        // Without --screenshots this is the end. Steps call it outside their timed parts, so a
        // picture costs no measured time.
        if (o.screenshots.isEmpty()) return;
        QDir().mkpath(o.screenshots);
        const QString path = QDir(o.screenshots).filePath(name);
        if (!saveScreenshot(w, path)) throw AppError(QStringLiteral("cannot write %1").arg(path));
        std::fprintf(stderr, "run: %s\n", qPrintable(path));
    }
};

// A peer's figures less the client's start and login.
Stats net(const Stats &peer, const Stats &startup)
{
    // The median start-up comes off all three figures: 250 ms with a start-up of 30 gives 220. The
    // spread of the start-ups themselves stays in min and max, and the stall is left at -1.
    return {peer.median - startup.median, peer.min - startup.median, peer.max - startup.median};
}

// Samples of a window opened in a new process each time; the child times the window alone.
Stats coldOpen(RunState &r, const QString &window, const QDate &from, const QDate &to, int *rows)
{
    QVector<double> times;
    // The line openWindowCommand() prints; the two have to change together.
    static const QRegularExpression re(QStringLiteral("ms=([0-9.]+) rows=(\\d+)"));
    // There is no warm-up round here, because the first opening in a process is the thing to be
    // measured.
    for (int i = 0; i < r.runs; ++i) {
        const QString out = programOutput(
            r.selfPath, QStringList{QString::fromLatin1(OpenWindowCommand)}
                            << connectionArgs(r.o) << QStringLiteral("--database=") + r.database
                            << QStringLiteral("--window=") + window
                            << QStringLiteral("--ledger-project=") + QString::number(r.plan.ledgerProject)
                            << QStringLiteral("--from=") + from.toString(Qt::ISODate)
                            << QStringLiteral("--to=") + to.toString(Qt::ISODate));
        const auto m = re.match(out);
        if (!m.hasMatch()) throw AppError(QStringLiteral("the window's process said: %1").arg(out));
        // The child's own figure is used, so the time to start the process is not part of it. The
        // row count kept is that of the last run.
        times << m.captured(1).toDouble();
        *rows = m.captured(2).toInt();
    }
    return statsOf(times);
}

// A window's opening, warm (in this process, in turn with the peers) and cold (a process each
// time), against `mariadb --batch --quick` net of its start-up and against the fetch floor; a
// goal of 0 is none (the figure is published without one).
struct WindowGoals
{
    double client = 0;
    double fetchFloor = 0;
    // The line against a bare QTableView window over the floor's rows, of this size; none when
    // empty.
    QSize tableSize;
    double table = 0;
};

// Adds up to four lines for one window: against the client, against the fetch floor, against a
// bare table, and cold. script and floorSql must be the same query in two spellings, the first for
// the client and the second for the floor and the table, or the row counts compared below will
// differ.
void windowAgainstPeers(RunState &r, const QString &measure, const QString &window, const QByteArray &script,
                        const QByteArray &floorSql, const std::function<WindowOpen()> &open,
                        const WindowGoals &goals, const QDate &from, const QDate &to)
{
    const double clientGoal = goals.client;
    const double floorGoal = goals.fetchFloor;
    int shown = 0;
    auto ours = [&] { shown = open().rows; };
    // Opened once ahead of the measuring, because the row count goes into the label and into the
    // comparisons below.
    ours();
    Line warm;
    warm.measure =
        QStringLiteral("%1 (%2 rows), new window to first complete paint").arg(measure, thousands(shown));
    // Copied while only the measure is set, so that both lines have the same label.
    Line floorLine = warm;
    floorLine.peer = QStringLiteral("fetch floor: client library, `mysql_use_result`, every field touched");
    floorLine.target =
        floorGoal > 0 ? QStringLiteral("≤ %1x").arg(floorGoal, 0, 'f', 1) : QStringLiteral("–");
    // Counts the floor's rows before timing it. A different number means the two do not do the
    // same work; that is put into a bold note, while the figures stay in the table.
    const int floorRows = r.floor->run(floorSql);
    if (floorRows != shown)
        r.notes << QStringLiteral("**%1 shows %2 rows, the fetch floor read %3.**")
                       .arg(measure)
                       .arg(shown)
                       .arg(floorRows);
    Stats clientNet;
    // A QSize left at its default counts as empty, and the table is then neither opened nor
    // listed.
    const bool withTable = !goals.tableSize.isEmpty();
    int tableRows = 0;
    // The fetch happens inside the timed step, so the table's time is for reading the rows and
    // showing them, as the window's is.
    const auto table = [&] {
        tableRows =
            openBareTable([&](FetchedRows &rows) { r.floor->fetch(floorSql, rows); }, goals.tableSize).rows;
    };
    Stats tableStats;
    Stats oursStats;
    if (r.haveClient) {
        const int peerRows = clientRows(r.o.mariadbClient, r.clientArgs, script);
        if (peerRows != shown)
            r.notes << QStringLiteral("**%1 shows %2 rows, the mariadb client printed %3.**")
                           .arg(measure)
                           .arg(shown)
                           .arg(peerRows);
        // The results are picked by these positions: 0 ours, 1 the client, 2 the floor, 3 the
        // table. Without the client, in the other branch, the floor moves to 1 and the table to 2.
        QList<std::function<void()>> sides{ours, [&] { runProgram(r.o.mariadbClient, r.clientArgs, script); },
                                           [&] { r.floor->run(floorSql); }};
        if (withTable) sides << table;
        const QVector<Stats> s = measureTurns(r.runs, sides);
        if (withTable) tableStats = s[3];
        oursStats = s[0];
        // Only the client has a start-up to take off; the floor works on a connection that is
        // already open.
        clientNet = net(s[1], r.startup);
        setOurs(warm, s[0]);
        warm.peer = QStringLiteral("`mariadb --batch --quick`, same statement, net of its start-up");
        warm.peerValue = ms(clientNet);
        warm.ratio = ratioText(s[0].median / clientNet.median);
        warm.target =
            clientGoal > 0 ? QStringLiteral("≤ %1x").arg(clientGoal, 0, 'f', 1) : QStringLiteral("–");
        warm.met = clientGoal > 0 ? yesNo(s[0].median <= clientGoal * clientNet.median) : QString();
        floorLine.ours = warm.ours;
        floorLine.stall = warm.stall;
        floorLine.peerValue = ms(s[2]);
        floorLine.ratio = ratioText(s[0].median / s[2].median);
        floorLine.met = floorGoal > 0 ? yesNo(s[0].median <= floorGoal * s[2].median) : QString();
        r.lines << warm;
    } else {
        QList<std::function<void()>> sides{ours, [&] { r.floor->run(floorSql); }};
        if (withTable) sides << table;
        const QVector<Stats> s = measureTurns(r.runs, sides);
        if (withTable) tableStats = s[2];
        oursStats = s[0];
        setOurs(floorLine, s[0]);
        floorLine.peerValue = ms(s[1]);
        floorLine.ratio = ratioText(s[0].median / s[1].median);
        floorLine.met = floorGoal > 0 ? yesNo(s[0].median <= floorGoal * s[1].median) : QString();
        r.notes << QStringLiteral("%1 not found: the line against it is left out.").arg(r.o.mariadbClient);
    }
    r.lines << floorLine;
    if (withTable) {
        // Takes over our time, its stall and the label, and then replaces everything on the peer's
        // side.
        Line t = floorLine;
        t.peer = QStringLiteral("a bare `QTableView` window over the same rows fetched by the floor's loop");
        t.peerValue = ms(tableStats);
        t.ratio = ratioText(oursStats.median / tableStats.median);
        t.target =
            goals.table > 0 ? QStringLiteral("≤ %1x").arg(goals.table, 0, 'f', 1) : QStringLiteral("–");
        t.met = goals.table > 0 ? yesNo(oursStats.median <= goals.table * tableStats.median) : QString();
        if (tableRows != shown)
            r.notes << QStringLiteral("**%1 shows %2 rows, the bare table %3.**")
                           .arg(measure)
                           .arg(shown)
                           .arg(tableRows);
        r.lines << t;
    }

    int coldRows = 0;
    const Stats cold = coldOpen(r, window, from, to, &coldRows);
    Line c;
    c.measure =
        QStringLiteral("%1 (%2 rows), cold: a new process for each sample").arg(measure, thousands(coldRows));
    // Set without setOurs(), since the child reports no stall; the column keeps its dash.
    c.ours = ms(cold);
    // clientNet is filled in only when the client ran. Without it the cold line shows our time
    // alone.
    if (r.haveClient) {
        c.peer = warm.peer;
        c.peerValue = warm.peerValue;
        c.ratio = ratioText(cold.median / clientNet.median);
    }
    c.target = QStringLiteral("–");
    r.lines << c;
}

void stepStartup(RunState &r)
{
    if (!r.haveClient) return;
    // Uses the same arguments as the client's later runs with about the smallest statement there
    // is, so what is timed is the start, the login and the exit.
    r.startup = measure(r.runs, [&] { runProgram(r.o.mariadbClient, r.clientArgs, "select 1;\n"); });
    r.notes << QStringLiteral("The mariadb client's start and login, %1 for `select 1`, is taken out of its "
                              "figures (\"net of its start-up\").")
                   .arg(ms(r.startup));
}

// A new process of the program until its launcher is painted, and until the project list it
// opens from there is painted with its rows, against a new process of the floor: a plain window
// with one label in the same font. All three in turn in every round.
void stepProgramStart(RunState &r)
{
    std::fprintf(stderr, "run: start-up\n");
    const QString program = r.o.program.isEmpty() ? startbench::defaultProgramPath(r.selfPath) : r.o.program;
    if (!QFileInfo(program).isExecutable()) {
        r.notes
            << QStringLiteral("The program %1 was not found: the start-up rows are left out.").arg(program);
        return;
    }
    const startbench::ProgramSettings settings(connectionConfig(r.o, r.database), r.o.optionFile);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the started programs at settings made for this run's database in place of those of
    // whoever runs the bench.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
    QProcessEnvironment launcherEnv = env;
    // The two environments differ in this variable alone, so the same program is started twice in
    // a round, once for each of the two windows waited for.
    launcherEnv.insert(QStringLiteral("TAMSARON_FIRST_PAINT"), QStringLiteral("launcher"));
    QProcessEnvironment projectsEnv = env;
    projectsEnv.insert(QStringLiteral("TAMSARON_FIRST_PAINT"), QStringLiteral("projects"));
    QVector<double> floor, launcher, projects;
    QString said;
    int listed = 0;
    // Starts are short and noisy: twice the usual samples.
    for (int i = 0; i <= 2 * r.runs; ++i) {
        const double f = startbench::startUntil(
            r.selfPath, {QString::fromLatin1(startbench::FloorWindowCommand)}, env, "painted floor", &said);
        const double l = startbench::startUntil(program, {}, launcherEnv, "painted launcher", &said);
        const double p = startbench::startUntil(program, {}, projectsEnv, "painted projects", &said);
        // The third word of what the projects start reported: "painted projects 1000" gives 1000.
        // It has to follow that start directly, because the same string is handed to all three.
        listed = said.section(QLatin1Char(' '), 2, 2).toInt();
        // With 5 runs the loop makes 11 rounds and keeps 10. The count above is read in the
        // warm-up as well, which does no harm as the last round decides.
        if (i == 0) continue; // the warm-up
        floor << f;
        launcher << l;
        projects << p;
    }
    const Stats floorStats = statsOf(floor);
    const QString peer =
        QStringLiteral("floor: a new process of a plain Qt window with one label in the same "
                       "font, to its first paint");
    Line l;
    l.measure = QStringLiteral("Start-up: a new process of the program to its launcher painted");
    l.ours = ms(statsOf(launcher));
    l.peer = peer;
    l.peerValue = ms(floorStats);
    l.ratio = ratioText(statsOf(launcher).median / floorStats.median);
    l.target = QStringLiteral("≤ 1.3x");
    l.met = yesNo(statsOf(launcher).median <= 1.3 * floorStats.median);
    r.lines << l;
    Line p;
    p.measure = QStringLiteral("Start-up: a new process of the program to its project list painted (%1 rows "
                               "of %2 projects)")
                    .arg(thousands(listed), thousands(r.size.projects));
    p.ours = ms(statsOf(projects));
    p.peer = peer;
    p.peerValue = l.peerValue;
    p.ratio = ratioText(statsOf(projects).median / floorStats.median);
    p.target = QStringLiteral("–");
    r.lines << p;
    r.notes << QStringLiteral("Start-up: the program logs in to the server before its launcher is shown; the "
                              "project list is opened as its tile opens it, once the launcher is painted. "
                              "A start is timed from starting the process until it says it has painted.");
}

void stepOverview(RunState &r)
{
    std::fprintf(stderr, "run: project overview\n");
    OverviewScene overview(*r.module);
    const QString sql = overview.statement();
    {
        // The comma makes load() run first, so lastPaintMs() speaks of the load just made.
        const double paintMs = (overview.load(), overview.lastPaintMs());
        r.notes << QStringLiteral("Project overview: of a reload, %1 ms went to showing the rows (events and "
                                  "painting). Footer: %2.")
                       .arg(paintMs, 0, 'f', 1)
                       .arg(overview.footerText());
        r.shoot(overview.window(), QStringLiteral("overview.png"));
    }
    // The query has no parameters, so one text serves both: with a semicolon for the client, and
    // bare for the floor. The goal of 1.5 is against the client; the floor and the table are
    // listed without one. The table gets the size of the scene's window, so that both paint about
    // the same area.
    windowAgainstPeers(
        r, QStringLiteral("Project overview"), QStringLiteral("overview"),
        (sql + QStringLiteral(";\n")).toUtf8(), sql.toUtf8(), [&] { return openOverview(*r.module); },
        WindowGoals{1.5, 0, overview.window()->size(), 0}, r.plan.from, r.plan.to);
}

void stepLedger(RunState &r, int days)
{
    // Both ends of the range count: 4 days are the first and the three after it, and the range
    // stops at the plan's last day.
    const QDate to = r.rangeEnd(days);
    std::fprintf(stderr, "run: ledger, %d days\n", days);
    LedgerScene ledger(*r.module, r.plan.ledgerProject);
    const Bindings params = ledger.parameters(r.plan.from, to);
    const bool whole = days >= 365; // the goals are set for the whole year's 100,000 rows
    // Only the whole year gets the reload note, the picture and the goals against the client and
    // the floor. The shorter ranges have a goal against the bare table instead.
    if (whole) {
        ledger.load(r.plan.from, to);
        r.notes << QStringLiteral("Ledger: of a reload of its rows, %1 ms went to showing them (events and "
                                  "painting). Footer: %2.")
                       .arg(ledger.lastPaintMs(), 0, 'f', 1)
                       .arg(ledger.footerText());
        r.shoot(ledger.window(), QStringLiteral("ledger.png"));
    }
    // The client runs the query as a prepared statement, while the floor gets it with the values
    // written in, since its loop sends plain text.
    windowAgainstPeers(
        r, QStringLiteral("Ledger"), QStringLiteral("ledger"), preparedScript(ledger.statement(), params),
        inlineStatement(ledger.statement(), params),
        [&] { return openLedger(*r.module, r.plan.ledgerProject, r.plan.from, to); },
        whole ? WindowGoals{1.0, 1.5, ledger.window()->size(), 0}
              : WindowGoals{0, 0, ledger.window()->size(), 1.5},
        r.plan.from, to);
}

void stepSearch(RunState &r, int days)
{
    std::fprintf(stderr, "run: search panel, %d days\n", days);
    LedgerScene ledger(*r.module, r.plan.ledgerProject);
    const int shown = ledger.load(r.plan.from, r.rangeEnd(days));
    // Taken before the first search, while every loaded row is shown, so that the bare loop goes
    // through all of them.
    const QList<QStringList> texts = ledger.shownTexts();
    // The loop compares with the filter's own case rule; with another one the two counts could
    // differ.
    const Qt::CaseSensitivity cs = ledger.filterCase();
    const QList<QPair<QString, QString>> searches = {{QStringLiteral("a Thai word"), QStringLiteral("สมชาย")},
                                                     {QStringLiteral("a number"), QStringLiteral("777")}};
    for (const auto &[kind, word] : searches) {
        int left = 0;
        int counted = 0;
        // word comes from a structured binding, which a lambda cannot capture directly before
        // C++20; the init-capture makes a copy under the same name.
        auto loop = [&, word = word] {
            int n = 0;
            for (const QStringList &row : texts) {
                for (const QString &s : row) {
                    if (s.contains(word, cs)) {
                        ++n;
                        // A row counts once, however many of its cells hold the word.
                        break;
                    }
                }
            }
            // Kept outside the lambda for the comparison with the filter's count, which also gives
            // the loop's work a use.
            counted = n;
        };
        // Each pass starts from every row shown and the word typed into the box; clearing the
        // search and typing are not part of it.
        const auto [filter, bare] = measurePair(
            r.runs, [&] { left = ledger.searchOnEnter(); }, loop,
            [&, word = word] {
                ledger.clearSearch();
                ledger.typeSearch(word);
            });
        // The preparation of the last round left the word in the box; it is taken out before the
        // next search is set up.
        ledger.clearSearch();
        Line f;
        f.measure = QStringLiteral("Search: Enter in the search box after %1 \"%2\", until the picture is "
                                   "complete (%3 of %4 rows match)")
                        .arg(kind, word, thousands(left), thousands(shown));
        setOurs(f, filter);
        f.peer = QStringLiteral("bare loop over the same strings");
        setAgainst(f, filter, bare, 3);
        // left is what the filter kept and counted what the loop found over the same texts. A
        // difference goes into the notes, as the two times would then not be for the same result.
        if (counted != left)
            r.notes << QStringLiteral("The search for \"%1\" kept %2 rows, the bare loop matched %3.")
                           .arg(word)
                           .arg(left)
                           .arg(counted);
        r.lines << f;
    }
}

// A click on a column's caption of the year's ledger, against std::stable_sort of the column's
// values with the comparator that defines the order (amounts by value; the Thai names through
// QCollator for the Thai locale, compared text with text).
void stepSort(RunState &r)
{
    std::fprintf(stderr, "run: sorting and selecting\n");
    LedgerScene ledger(*r.module, r.plan.ledgerProject);
    const int shown = ledger.load(r.plan.from, r.rangeEnd(365));
    struct Column
    {
        QString what;
        QString field;
    };
    for (const Column &c : {Column{QStringLiteral("by amount"), QStringLiteral("receive_value")},
                            Column{QStringLiteral("by a Thai text column (the clerk's name)"),
                                   QStringLiteral("receive_user")}}) {
        const QVector<QVariant> raw = ledger.values(c.field);
        std::function<void()> peer;
        QVector<Money> amounts;
        QVector<QString> texts;
        QCollator collator{QLocale(QLocale::Thai, QLocale::Thailand)};
        // The values are taken out of their QVariants before the timing, so the peer's time is for
        // the sort and one copy of the list.
        if (c.field == QLatin1String("receive_value")) {
            for (const QVariant &v : raw)
                amounts << v.value<Money>();
            peer = [&] {
                // A fresh copy for each run, as a list sorted once would already be in order the
                // next time. Qt shares the data until begin() detaches it, so the real copying
                // falls within the timed step.
                QVector<Money> copy = amounts;
                std::stable_sort(copy.begin(), copy.end());
            };
        } else {
            for (const QVariant &v : raw)
                texts << v.toString();
            peer = [&] {
                QVector<QString> copy = texts;
                std::stable_sort(copy.begin(), copy.end(), [&](const QString &a, const QString &b) {
                    return collator.compare(a, b) < 0;
                });
            };
        }
        // The order itself, against the peer; then the whole click, until the rows are shown in
        // it. Each click starts from the list's own order; going back is not part of it.
        const auto [order, bare] = measurePair(
            r.runs, [&] { ledger.sortedOrder(c.field); }, peer);
        // The peer is timed again beside the second way of sorting, so that each line is set
        // against a peer from the same rounds.
        const auto [fresh, freshBare] = measurePair(
            r.runs, [&] { ledger.sortedOrderFromScratch(c.field); }, peer);
        const Stats click = measure(
            r.runs, [&] { ledger.clickCaption(c.field); }, [&] { ledger.resetOrder(); });
        ledger.resetOrder();
        Line l;
        l.measure = QStringLiteral("Sort the ledger (%1 rows) %2: the order of the rows")
                        .arg(thousands(shown), c.what);
        // Set without setOurs(), so the stall column keeps its dash on this line and on its copy
        // below.
        l.ours = ms(order);
        l.peer = QStringLiteral("`std::stable_sort` of the same values, same comparator");
        setAgainst(l, order, bare, 2);
        r.lines << l;
        // Copied for the peer's name; setAgainst() then puts in the second pair's peer time, ratio
        // and verdict.
        Line k = l;
        k.measure =
            QStringLiteral("Sort the ledger (%1 rows) %2: the first sort by the column, its keys built")
                .arg(thousands(shown), c.what);
        k.ours = ms(fresh);
        setAgainst(k, fresh, freshBare, 2);
        r.lines << k;
        Line w;
        w.measure = QStringLiteral(
                        "Sort the ledger (%1 rows) %2: a click on its caption until the picture is complete")
                        .arg(thousands(shown), c.what);
        w.ours = ms(click);
        w.peer = l.peer;
        w.peerValue = l.peerValue;
        // The click was measured alone, so it is set against the bare sort of the first pair.
        w.ratio = ratioText(click.median / bare.median);
        w.target = QStringLiteral("–");
        r.lines << w;
    }
    r.notes << QStringLiteral(
        "Sorting by text collates each distinct text of the column once (QCollator sort keys "
        "for the Thai locale) and then sorts the rows by the texts' ranks; the peer compares "
        "text with text through the same collator. A column's keys (amounts, dates and ids by "
        "value, texts by rank) are built by its first sort and kept until the rows change: the "
        "first row of each pair is a later sort, the second the first one.");

    QString status;
    // The selection is cleared ahead of each run, so that each one starts with nothing selected.
    const Stats select = measure(
        r.runs, [&] { status = ledger.selectAll(); }, [&] { ledger.clearSelection(); });
    ledger.clearSelection();
    Line s;
    s.measure =
        QStringLiteral("Ctrl+A on the ledger (%1 rows) until the status line shows the selection's sum")
            .arg(thousands(shown));
    s.ours = ms(select);
    s.peer = QStringLiteral("–");
    s.target = QStringLiteral("≤ 100 ms");
    // A fixed limit on the median and no ratio, because this line has no peer.
    s.met = yesNo(select.median <= 100);
    r.lines << s;
    r.notes << QStringLiteral("Selection of every row: \"%1\".").arg(status);
}

void stepWindowExport(RunState &r)
{
    std::fprintf(stderr, "run: window export\n");
    const auto dir = stepFolder();
    LedgerScene ledger(*r.module, r.plan.ledgerProject);
    // With 100,000 rows in the year, 256 days are about 70,000, enough to need a second sheet.
    // With --quick it is about 7,000, and one sheet.
    const int shown = ledger.load(r.plan.from, r.rangeEnd(256));
    // An xls sheet holds 65,536 rows and the captions take one. 70,000 rows make a sheet of 65,535
    // and one of 4,465. The files named below are two at most, so the range must not bring more
    // than 131,070 rows.
    const int perSheet = 65535;
    const QString xlsPath = dir->filePath(QStringLiteral("ledger.xls"));
    QStringList csvPaths{dir->filePath(QStringLiteral("ledger-1.csv"))};
    if (shown > perSheet) csvPaths << dir->filePath(QStringLiteral("ledger-2.csv"));
    const QString peerOut = dir->filePath(QStringLiteral("ssconvert.xls"));
    const QString home = dir->filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // One workbook of as many sheets as ours: alone, ssconvert writes at most 65,536 rows to an
    // xls and drops the rest.
    // (--merge-to takes two files or more; one file converts plainly.)
    const QString exportType = QStringLiteral("--export-type=Gnumeric_Excel:excel_biff8");
    const QStringList peerArgs =
        csvPaths.size() > 1 ? QStringList{QStringLiteral("--merge-to=") + peerOut, exportType} << csvPaths
                            : QStringList{exportType, csvPaths.first(), peerOut};
    ledger.exportCsv(csvPaths, perSheet);
    auto oursStep = [&] { ledger.exportThroughWindow(xlsPath); };
    auto csvStep = [&] { ledger.exportCsv(csvPaths, perSheet); };
    auto peerStep = [&] {
        // Without this, a workbook left by an earlier round would pass the check for the file
        // further down.
        QFile::remove(peerOut);
        runProgram(r.o.ssconvert, peerArgs, QByteArray(), home);
    };
    // The positions are used below: 0 the window's export, 1 the CSV, 2 ssconvert when it is
    // installed.
    QList<std::function<void()>> steps{oursStep, csvStep};
    if (r.haveSsconvert) steps << peerStep;
    const QVector<Stats> s = measureTurns(r.runs, steps);
    const QString label = QStringLiteral("Export through the ledger window's export entry (the save dialog "
                                         "answered), %1 rows (%2 sheets)")
                              .arg(thousands(shown))
                              .arg(csvPaths.size());
    Line a;
    a.measure = label;
    setOurs(a, s[0]);
    a.peer = QStringLiteral("Gnumeric `ssconvert --merge-to`, the same rows as %1 CSV files → one xls")
                 .arg(csvPaths.size());
    a.target = QStringLiteral("≥ 50x faster");
    if (r.haveSsconvert) {
        a.peerValue = ms(s[2]);
        // Turned round here, the peer's time over ours, because the goal is a speed-up: 10,000 ms
        // against our 100 reads "100.0x faster", and the goal asks for 50 * 100 = 5,000 ms or
        // more.
        a.ratio = QStringLiteral("%1 faster").arg(ratioText(s[2].median / s[0].median));
        a.met = yesNo(s[2].median >= 50 * s[0].median);
        if (!QFileInfo::exists(peerOut)) r.notes << QStringLiteral("**ssconvert wrote no workbook.**");
    } else {
        a.peerValue = QStringLiteral("(%1 not found)").arg(r.o.ssconvert);
    }
    r.lines << a;
    Line b;
    b.measure = label;
    setOurs(b, s[0]);
    b.peer = QStringLiteral("the same rows from the grid written as CSV (floor)");
    setAgainst(b, s[0], s[1], 3);
    r.lines << b;
    qint64 csvBytes = 0;
    for (const QString &p : std::as_const(csvPaths))
        csvBytes += QFileInfo(p).size();
    r.notes << QStringLiteral("The window's workbook is %1 KiB, the CSV %2 KiB.")
                   .arg(thousands(QFileInfo(xlsPath).size() / 1024), thousands(csvBytes / 1024));
}

// The PDF of a ledger through the program's painting routine, against drawing its cell texts
// into a PDF writer with no layout.
void stepPdf(RunState &r)
{
    std::fprintf(stderr, "run: pdf\n");
    const auto dir = stepFolder();
    // These rows are generated and not read from the database: 10,000, or 1,000 with --quick.
    const int rows = 10000 / r.scale;
    const Report report = ledgerReport(generateLedgerRows(rows));
    const QString ourPath = dir->filePath(QStringLiteral("ledger.pdf"));
    const QString floorPath = dir->filePath(QStringLiteral("floor.pdf"));
    const auto [ours, floor] = measurePair(
        qMin(r.runs, 5), [&] { writeLedgerPdf(report, ourPath); },
        [&] { writeLedgerPdfFloor(report, floorPath); });
    Line l;
    l.measure = QStringLiteral("PDF of a ledger, %1 rows").arg(thousands(rows));
    setOurs(l, ours);
    l.peer = QStringLiteral("`drawText` of the same cells into a `QPdfWriter`, no layout (floor)");
    setAgainst(l, ours, floor, 2);
    r.lines << l;
    r.notes << QStringLiteral("The ledger's PDF is %1 KiB, the floor's %2 KiB.")
                   .arg(thousands(QFileInfo(ourPath).size() / 1024),
                        thousands(QFileInfo(floorPath).size() / 1024));

    // The window's own path: its report of the loaded rows, saved off its thread.
    double perRow[2] = {0, 0};
    // Counts the sizes that had rows and is the next free place in perRow. The note comparing the
    // two is written only when both were filled.
    int sizes = 0;
    for (const int days : {37, 365}) {
        LedgerScene ledger(*r.module, r.plan.ledgerProject);
        const int shown = ledger.load(r.plan.from, r.rangeEnd(days));
        // The window's own report, so the floor draws the same cells that the window saves.
        const Report floorReport = ledger.report();
        const QString windowPath = dir->filePath(QStringLiteral("window-%1.pdf").arg(days));
        // The year's ledger gets at most three rounds and the short one five, or fewer when --runs
        // asks for fewer.
        const auto [mine, bare] = measurePair(
            qMin(r.runs, days >= 365 ? 3 : 5), [&] { ledger.pdfThroughWindow(windowPath); },
            [&] { writeLedgerPdfFloor(floorReport, floorPath); });
        Line w;
        w.measure = QStringLiteral(
                        "PDF through the ledger window's \"บันทึกเป็น PDF\" (the save dialog answered), %1 rows")
                        .arg(thousands(shown));
        setOurs(w, mine);
        w.peer = l.peer;
        setAgainst(w, mine, bare, 2);
        r.lines << w;
        // Milliseconds for one row; the note multiplies by 1,000. 500 ms for 10,000 rows is 0.05
        // here and 50.0 in the note.
        if (shown > 0) perRow[sizes++] = mine.median / shown;
    }
    if (sizes == 2)
        r.notes << QStringLiteral(
                       "PDF through the window: %1 ms a thousand rows at the smaller size, %2 at the "
                       "larger (linear when the two agree).")
                       .arg(perRow[0] * 1000, 0, 'f', 1)
                       .arg(perRow[1] * 1000, 0, 'f', 1);
}

// A project's statement from its contract's start: its rows read, laid out and saved as a PDF
// through the program's painting routine, against drawing the same cells into a PDF writer
// with no layout.
void stepStatement(RunState &r)
{
    std::fprintf(stderr, "run: statement\n");
    const auto dir = stepFolder();
    Connection &c = *r.module->UniConnection1;
    const auto project = ProjectStatements::readProject(c, r.plan.ledgerProject);
    if (!project) throw AppError(QStringLiteral("the ledger's project is not in the database"));
    const QDate from = project->start;
    const QDate to = r.plan.to;
    // Empty until a read has completed. It is checked once after the measuring, and the report and
    // the label below rely on it.
    std::optional<ProjectStatement> statement;
    const Stats read =
        measure(qMin(r.runs, 3), [&] { statement = ProjectStatements::read(c, *project, from, to); });
    if (!statement) throw AppError(QStringLiteral("the statement's read stopped"));
    const Report report = StatementPrint::report(*statement, std::nullopt);
    const QString ourPath = dir->filePath(QStringLiteral("statement.pdf"));
    const QString floorPath = dir->filePath(QStringLiteral("floor.pdf"));
    const auto [ours, floor] = measurePair(
        qMin(r.runs, 3),
        [&] {
            // Read again in each run: our side covers the database, the layout and the painting,
            // while the floor draws a report that is already built.
            const auto s = ProjectStatements::read(c, *project, from, to);
            if (!s || !ReportPrint::savePdf(StatementPrint::report(*s, std::nullopt), ourPath))
                throw AppError(QStringLiteral("the statement's PDF stopped"));
        },
        [&] { writeLedgerPdfFloor(report, floorPath); });
    // Saves the report already built, so that the note can tell the cost of the PDF from that of
    // the read.
    const auto pdfOnly = measure(qMin(r.runs, 3), [&] { ReportPrint::savePdf(report, ourPath); });
    Line l;
    l.measure = QStringLiteral("Project statement to PDF (read, layout, paint), %1 receipts and payments")
                    .arg(thousands(statement->entries.size()));
    setOurs(l, ours);
    l.peer = QStringLiteral("`drawText` of the same cells into a `QPdfWriter`, no layout (floor)");
    setAgainst(l, ours, floor, 2);
    r.lines << l;
    r.notes << QStringLiteral("Project statement: the read alone %1, the PDF of the rows read %2 (%3 of the "
                              "floor); the PDF is %4 KiB, the floor's %5 KiB.")
                   .arg(ms(read), ms(pdfOnly), ratioText(pdfOnly.median / floor.median),
                        thousands(QFileInfo(ourPath).size() / 1024),
                        thousands(QFileInfo(floorPath).size() / 1024));
}

void stepExportMemory(RunState &r)
{
#ifdef Q_OS_LINUX
    std::fprintf(stderr, "run: export memory\n");
    const auto dir = stepFolder();
    const int rows = 300000 / r.scale;
    // Exported by a child process, because the peak of this one would include whatever earlier
    // steps used.
    const QString out =
        programOutput(r.selfPath, {QStringLiteral("export"), QStringLiteral("--rows=%1").arg(rows),
                                   QStringLiteral("--out=") + dir->filePath(QStringLiteral("e.xls"))});
    // Matches the second line exportCommand() prints on Linux; a change there has to be made here
    // as well.
    static const QRegularExpression re(QStringLiteral("memory: base=(\\d+) peak=(\\d+) bytes=(\\d+)"));
    const auto m = re.match(out);
    if (!m.hasMatch()) throw AppError(QStringLiteral("export said: %1").arg(out));
    const qint64 base = m.captured(1).toLongLong();
    const qint64 peak = m.captured(2).toLongLong();
    const qint64 bytes = m.captured(3).toLongLong();
    // The extra KiB turned into bytes over the size of the file: a peak of 60,000 and a base of
    // 50,000 KiB with a file of 40,960,000 bytes give 0.25.
    const double share = (peak - base) * 1024.0 / double(bytes);
    Line l;
    l.measure = QStringLiteral("Export extra memory, `export --rows=%1` (peak less resident before writing)")
                    .arg(rows);
    l.ours = QStringLiteral("%1 KiB").arg(thousands(peak - base));
    l.peer = QStringLiteral("the file's size");
    l.peerValue = QStringLiteral("%1 KiB").arg(thousands(bytes / 1024));
    l.ratio = ratioText(share);
    l.target = QStringLiteral("≤ 0.5x");
    l.met = yesNo(share <= 0.5);
    r.lines << l;
    r.notes << QStringLiteral("Export memory: resident %1 KiB before writing, peak %2 KiB while writing.")
                   .arg(thousands(base), thousands(peak));
#else
    Q_UNUSED(r);
#endif
}

// Receipts saved one at a time through the Dataset, as the dialog saves them, against the
// mariadb client sending the same inserts in one process. Each run starts without them.
void stepWrites(RunState &r)
{
    std::fprintf(stderr, "run: writes\n");
    const int saves = 1000 / r.scale;
    // Any project but the ledger's, so that the receipts written here do not change the ledger's
    // rows while they exist.
    const int project = r.plan.ledgerProject == 1 ? 2 : 1;
    Connection &c = *r.module->UniConnection1;
    // Runs ahead of each step and once more after each measurement, so that the saves do not pile
    // up and later steps find the seeded rows alone.
    const auto removeWritten = [&] { c.exec(writebench::cleanupStatement(), {}, Connection::Kind::Write); };
    const auto ours = [&] { writebench::saveThroughDataset(c, project, saves, r.plan.to); };
    Line l;
    l.measure = QStringLiteral("Save %1 receipts one by one through `Dataset`").arg(thousands(saves));
    l.peer = QStringLiteral("`mariadb --batch`, the same %1 `insert` statements in one process, net of its "
                            "start-up")
                 .arg(thousands(saves));
    // No goal yet: the row shows what a save costs beside the client's bare inserts.
    l.target = QStringLiteral("–");
    l.met = QStringLiteral("–");
    if (r.haveClient) {
        const QByteArray script = writebench::insertScript(project, saves, r.plan.to);
        const auto [mine, peer] = measurePair(
            r.runs, ours, [&] { runProgram(r.o.mariadbClient, r.clientArgs, script); }, removeWritten);
        // The script goes through one client process, so a single start-up is taken off for all
        // its inserts.
        const Stats peerNet = net(peer, r.startup);
        setOurs(l, mine);
        l.peerValue = ms(peerNet);
        l.ratio = ratioText(mine.median / peerNet.median);
    } else {
        setOurs(l, measure(r.runs, ours, removeWritten));
        l.peerValue = QStringLiteral("(%1 not found)").arg(r.o.mariadbClient);
    }
    removeWritten();
    r.lines << l;

    Line p;
    p.measure = l.measure;
    p.peer =
        QStringLiteral("client library: one `insert` prepared once, run for each row on an open session");
    // Our saves are measured again, in turn with this peer. The two lines may therefore show
    // different times for the same work.
    const auto [mine, floor] = measurePair(
        r.runs, ours, [&] { r.floor->insertPrepared(project, saves, r.plan.to); }, removeWritten);
    setOurs(p, mine);
    setAgainst(p, mine, floor, 1.5);
    removeWritten();
    r.lines << p;
}

// The launcher's backup and restore of a database of its own holding 1,000,000 receipts and
// payments together, against mariadb-dump writing the same tables and the mariadb client loading
// that dump into empty tables, in turn in every round.
void stepBackup(RunState &r, Connection &admin)
{
    std::fprintf(stderr, "run: backup and restore\n");
    SeedSize size;
    size.projects = 1000 / r.scale;
    size.receipts = 500000 / r.scale;
    size.payments = 500000 / r.scale;
    // No ledger project is needed here, as no window is opened on this data.
    size.ledgerReceipts = 0;
    // Both use the default arguments: they replace a database of the same name and are dropped
    // when the step ends, whatever --replace and --keep say. If making the second fails, the first
    // is still dropped.
    OwnDatabase sourceDb(admin, r.database + QStringLiteral("_backup"), defaultSchemaPath());
    OwnDatabase targetDb(admin, r.database + QStringLiteral("_restore"), defaultSchemaPath());
    const QString &source = sourceDb.name();
    const QString &target = targetDb.name();
    sourceDb.seed(size);
    // Has to come after the seeding, which leaves the session without a database. emptyTables() is
    // called on this session between the restores.
    admin.setDatabase(target); // where the restore's tables are emptied
    const auto dir = stepFolder();
    const QString ours = dir->filePath(QStringLiteral("tamsaron.sql"));
    const QString dump = dir->filePath(QStringLiteral("dump.sql"));
    const ConnectionConfig from = connectionConfig(r.o, source);
    const ConnectionConfig into = connectionConfig(r.o, target);
    const qint64 rows = size.projects + size.receipts + size.payments;
    const QString what = QStringLiteral("%1 receipts and payments (%2 rows in all)")
                             .arg(thousands(size.receipts + size.payments), thousands(rows));
    QString dumpProgram = r.o.mariadbClient;
    // Changes the end of the name and keeps the folder and the .exe: /usr/bin/mariadb becomes
    // /usr/bin/mariadb-dump.
    dumpProgram.replace(QRegularExpression(QStringLiteral("mariadb(\\.exe)?$")),
                        QStringLiteral("mariadb-dump\\1"));
    const bool haveDump = programExists(dumpProgram);
    // Starts from the connection options alone, without a database, because the dump takes the
    // database and then its tables as plain arguments. Table definitions are left out, as the
    // target has its tables from the schema.
    QStringList dumpArgs = mariadbClientArgs(r.o, QString());
    dumpArgs << QStringLiteral("--single-transaction") << QStringLiteral("--no-create-info")
             << QStringLiteral("--skip-triggers") << QStringLiteral("--result-file=") + dump << source
             << backupbench::tables();
    const auto backupOurs = [&] { backupbench::backup(from, ours); };
    const auto backupPeer = [&] { runProgram(dumpProgram, dumpArgs); };
    Line b;
    b.measure = QStringLiteral("Backup of %1 into one file (\"สำรองข้อมูล\")").arg(what);
    b.peer = QStringLiteral("`mariadb-dump --single-transaction`, the same tables");
    b.target = QStringLiteral("≤ 1.5x");
    Line l;
    l.measure = QStringLiteral("Restore of that backup into empty tables (\"กู้คืนข้อมูล\")");
    l.peer = QStringLiteral("`mariadb` loading the `mariadb-dump` file into empty tables");
    l.target = QStringLiteral("≤ 1.5x");
    const auto empty = [&] { backupbench::emptyTables(admin); };
    const auto restoreOurs = [&] { backupbench::restore(into, ours); };
    const auto restorePeer = [&] {
        // Reading the dump and feeding it to the client's standard input both count in the peer's
        // time.
        QFile f(dump);
        if (!f.open(QIODevice::ReadOnly)) throw AppError(QStringLiteral("cannot read %1").arg(dump));
        runProgram(r.o.mariadbClient, mariadbClientArgs(r.o, target), f.readAll());
    };
    // At most three rounds, given the size of the data, and at least one.
    const int runs = std::max(1, std::min(r.runs, 3));
    if (haveDump && r.haveClient) {
        // The backups have to come first: they leave the two files that the restores below load.
        const auto [mine, peer] = measurePair(runs, backupOurs, backupPeer);
        b.ours = ms(mine);
        setAgainst(b, mine, peer, 1.5);
        const auto [mineR, peerR] = measurePair(runs, restoreOurs, restorePeer, empty);
        l.ours = ms(mineR);
        setAgainst(l, mineR, peerR, 1.5);
        r.notes << QStringLiteral("Backup: the program's file is %1 KiB, the dump's %2 KiB.")
                       .arg(thousands(QFileInfo(ours).size() / 1024),
                            thousands(QFileInfo(dump).size() / 1024));
    } else {
        b.ours = ms(measure(runs, backupOurs));
        b.peerValue = QStringLiteral("(%1 not found)").arg(dumpProgram);
        // The tables are emptied ahead of each run, the warm-up included; a second restore would
        // otherwise meet the rows of the first.
        l.ours = ms(measure(runs, restoreOurs, empty));
        l.peerValue = b.peerValue;
    }
    r.lines << b << l;
}

// A ledger of 1,000,000 rows in a database of the step's own, as a user meets it: opened,
// searched, sorted, exported and saved as a PDF through the window, each with its longest stall.
// There is no goal for the time; the stall's goal holds.
void stepMillion(RunState &r, Connection &admin)
{
    SeedSize size;
    size.projects = 1; // every receipt is the one ledger's
    // The scale counts twice here: --quick divides by 100 and leaves 10,000 rows, not 100,000.
    size.receipts = 1000000 / (r.scale * r.scale);
    size.payments = 0;
    size.days = 365;
    size.ledgerReceipts = size.receipts;
    std::fprintf(stderr, "run: %s rows\n", qPrintable(thousands(size.receipts)));
    // Declared ahead of the module and the scene, so these are gone before the database is
    // dropped.
    OwnDatabase database(admin, r.database + QStringLiteral("_million"), defaultSchemaPath());
    const SeedPlan plan = database.seed(size);
    TDataModule1 module(connectionConfig(r.o, database.name()));
    const auto dir = stepFolder();
    const int runs = std::max(1, std::min(r.runs, 3));
    const QString prefix = QStringLiteral("%1 rows:").arg(thousands(size.receipts));
    const auto add = [&](const QString &what, const Stats &s) {
        Line l;
        l.measure = prefix + QLatin1Char(' ') + what;
        setOurs(l, s);
        l.peer = QStringLiteral("–");
        l.target = QStringLiteral("stall ≤ 100 ms");
        // An unmeasured stall of -1 would pass as met, so the figures given to add() must come
        // from measure() or measureOnce(), which both fill it in.
        l.met = yesNo(s.stall <= 100);
        r.lines << l;
    };
    int shown = 0;
    const Stats open =
        measure(runs, [&] { shown = openLedger(module, plan.ledgerProject, plan.from, plan.to).rows; });
    add(QStringLiteral("the ledger (%1 rows), new window to first complete paint").arg(thousands(shown)),
        open);

    // A scene of its own for the steps that follow. The openings timed above made their own
    // windows, and this load is not timed.
    LedgerScene ledger(module, plan.ledgerProject);
    ledger.load(plan.from, plan.to);
    const QString word = QStringLiteral("สมชาย");
    int left = 0;
    const Stats search = measure(
        runs, [&] { left = ledger.searchOnEnter(); },
        [&] {
            ledger.clearSearch();
            ledger.typeSearch(word);
        });
    ledger.clearSearch();
    add(QStringLiteral("search, Enter in the search box after \"%1\" until the picture is complete (%2 rows "
                       "match)")
            .arg(word, thousands(left)),
        search);
    const Stats sort = measure(
        runs, [&] { ledger.clickCaption(QStringLiteral("receive_value")); }, [&] { ledger.resetOrder(); });
    // Puts the rows back into the list's own order before the export and the PDF.
    ledger.resetOrder();
    add(QStringLiteral("sort by amount, a click on its caption until the picture is complete"), sort);
    const QString xls = dir->filePath(QStringLiteral("ledger.xls"));
    const Stats exported = measure(runs, [&] { ledger.exportThroughWindow(xls); });
    add(QStringLiteral("export through the window's export entry (the save dialog answered) until the step "
                       "has finished"),
        exported);
    // Once: the PDF rows before have warmed its code, and one run takes minutes.
    const QString pdf = dir->filePath(QStringLiteral("ledger.pdf"));
    const Stats saved = measureOnce([&] { ledger.pdfThroughWindow(pdf); });
    add(QStringLiteral("PDF through the window's \"บันทึกเป็น PDF\" (the save dialog answered) until the step "
                       "has finished (one run)"),
        saved);
    r.notes << QStringLiteral(
                   "%1 rows: the workbook is %2 KiB, the PDF %3 KiB; medians of %4 runs but the PDF's one.")
                   .arg(thousands(size.receipts), thousands(QFileInfo(xls).size() / 1024),
                        thousands(QFileInfo(pdf).size() / 1024))
                   .arg(runs);
}

void stepLedgerMemory(RunState &r)
{
#ifdef Q_OS_LINUX
    std::fprintf(stderr, "run: memory\n");
    const MemoryFigures mem = probeMemory(r.o, r.selfPath, r.database, r.plan);
    // At least 1, so that an empty ledger does not divide by zero.
    const double rows = qMax(1, mem.rows);
    // KiB above the base, turned into bytes and shared among the rows: 80,000 KiB for 100,000 rows
    // is 819.2, shown as 819 and within the goal of 900.
    const double after = (mem.afterKiB - mem.baseKiB) * 1024.0 / rows;
    const double peak = (mem.peakKiB - mem.baseKiB) * 1024.0 / rows;
    Line m;
    m.measure = QStringLiteral("Ledger memory after loading (%1 rows)").arg(thousands(mem.rows));
    m.ours = QStringLiteral("%1 bytes/row").arg(qRound(after));
    m.peer = QStringLiteral("–");
    m.target = QStringLiteral("< 900 bytes/row");
    m.met = yesNo(after < 900);
    r.lines << m;
    Line p;
    p.measure = QStringLiteral("Ledger memory at the peak of loading");
    p.ours = QStringLiteral("%1 bytes/row").arg(qRound(peak));
    p.peer = QStringLiteral("–");
    p.target = QStringLiteral("< 2 KiB/row");
    p.met = yesNo(peak < 2048);
    r.lines << p;
    r.notes << QStringLiteral(
                   "Ledger memory: resident %1 KiB before loading (the window open on an empty day), "
                   "peak %2 KiB, %3 KiB after, %4 KiB once the allocator returned its free pages "
                   "(malloc_trim).")
                   .arg(thousands(mem.baseKiB), thousands(mem.peakKiB), thousands(mem.afterKiB),
                        thousands(mem.trimmedKiB));
#else
    Q_UNUSED(r);
#endif
}

// The one place where the text is kept, made on the first call. It returns a reference so that
// setPlatformDescription() can write through it.
QString &platformText()
{
    static QString text;
    return text;
}

void printReport(const RunState &r, const QDateTime &started, const QString &serverVersion,
                 double seedSeconds)
{
    std::printf("tamsaron-bench run%s, %s; %s; MariaDB %s; Qt %s; windows on %s\n",
                r.o.quick ? " --quick" : "",
                qPrintable(started.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))), qPrintable(cpuName()),
                qPrintable(serverVersion), qVersion(), qPrintable(platformDescription()));
    // A negative seedSeconds stands for a run that did not seed, the case of --seeded.
    std::printf("Data: %s projects, %s receipts, %s payments%s; medians of %d runs after a warm-up, "
                "[min–max]; ours and the peers' taken in turn.\n\n",
                qPrintable(thousands(r.size.projects)), qPrintable(thousands(r.size.receipts)),
                qPrintable(thousands(r.size.payments)),
                seedSeconds >= 0 ? qPrintable(QStringLiteral(" (seeded in %1 s)").arg(seedSeconds, 0, 'f', 1))
                                 : " (seeded earlier)",
                r.runs);
    // This heading and the order of the fields in the loop below have to change together.
    std::printf("| Measure | Tamsaron | Longest stall | Peer | Peer's time | Ratio | Goal | Met |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    // The texts go out as they are, so a vertical bar or a line break in one of them would break
    // the row.
    for (const Line &l : r.lines)
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(l.measure), qPrintable(l.ours),
                    qPrintable(l.stall), qPrintable(l.peer), qPrintable(l.peerValue), qPrintable(l.ratio),
                    qPrintable(l.target), qPrintable(l.met));
    if (!r.notes.isEmpty()) {
        std::printf("\n");
        for (const QString &n : r.notes)
            std::printf("- %s\n", qPrintable(n));
    }
    std::fflush(stdout);
}

#ifdef Q_OS_LINUX
// Restarts the peak (VmHWM) from the resident size now.
void resetPeak()
{
    // Writing 5 to this file is the kernel's way to reset the peak. If it cannot be opened nothing
    // is reset, and VmHWM still counts from the start of the process.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}
#endif

} // namespace

int memoryProbeCommand(const BenchOptions &o)
{
#ifdef Q_OS_LINUX
    TDataModule1 module(connectionConfig(o, o.database));
    LedgerScene ledger(module, o.ledgerProject);
    const QDate from = QDate::fromString(o.from, Qt::ISODate);
    const QDate to = QDate::fromString(o.to, Qt::ISODate);
    // The window lists a fixed day before the seeded range, so the base holds no rows whatever
    // today's date is.
    ledger.load(from.addDays(-1), from.addDays(-1));
    // Lets the window finish what the empty load left pending, so that this work is counted in the
    // base and not in the load.
    QApplication::processEvents();
    const qint64 base = statusKiB("VmRSS");
    resetPeak(); // the load's peak, not the start-up's
    const int rows = ledger.load(from, to);
    // Read directly after the load, before anything else can raise it.
    const qint64 peak = statusKiB("VmHWM");
    const qint64 after = statusKiB("VmRSS");
    // The C library keeps freed memory for later use. Handing it back shows how much of the figure
    // before was free pages and how much is still held.
    malloc_trim(0);
    const qint64 trimmed = statusKiB("VmRSS");
    // probeMemory() in the parent reads this line; names and order are part of its pattern.
    std::printf("rows=%d base=%lld peak=%lld after=%lld trimmed=%lld\n", rows, static_cast<long long>(base),
                static_cast<long long>(peak), static_cast<long long>(after), static_cast<long long>(trimmed));
    return 0;
#else
    Q_UNUSED(o);
    std::printf("memory is measured on Linux only\n");
    return 1;
#endif
}

int openWindowCommand(const BenchOptions &o)
{
    TDataModule1 module(connectionConfig(o, o.database));
    // Deals with events left from the start before the opening begins.
    QApplication::processEvents();
    WindowOpen w;
    if (o.window == QLatin1String("overview"))
        w = openOverview(module);
    else if (o.window == QLatin1String("ledger"))
        w = openLedger(module, o.ledgerProject, QDate::fromString(o.from, Qt::ISODate),
                       QDate::fromString(o.to, Qt::ISODate));
    else
        throw AppError(QStringLiteral("--window is overview or ledger"));
    // coldOpen() reads this line back.
    std::printf("ms=%.3f rows=%d\n", w.ms, w.rows);
    return 0;
}

int exportCommand(const BenchOptions &o)
{
    // rows is -1 unless it was given, so 0 is accepted and exports no rows.
    if (o.rows < 0 || o.out.isEmpty()) throw AppError(QStringLiteral("export needs --rows N and --out FILE"));
    const QVector<LedgerRow> rows = generateLedgerRows(o.rows);
#ifdef Q_OS_LINUX
    // Taken once the rows exist, so their memory belongs to the base and the difference to the
    // peak is what writing adds.
    const qint64 base = statusKiB("VmRSS");
    resetPeak();
#endif
    QElapsedTimer t;
    t.start();
    writeLedgerXls(rows, o.out);
    std::printf("wrote %d rows to %s in %.1f ms\n", o.rows, qPrintable(o.out), t.nsecsElapsed() / 1e6);
#ifdef Q_OS_LINUX
    // stepExportMemory() reads this line. The file's size is asked for after the writing, in
    // bytes, while the two other figures are in KiB.
    std::printf("memory: base=%lld peak=%lld bytes=%lld\n", static_cast<long long>(base),
                static_cast<long long>(statusKiB("VmHWM")), static_cast<long long>(QFileInfo(o.out).size()));
#endif
    return 0;
}

int runCommand(const BenchOptions &o, const QString &selfPath)
{
    RunState r(o);
    r.selfPath = selfPath;
    // --quick is a tenth of the data: 20,000 receipts, 10,000 of them in the ledger. The sizes are
    // set here; --projects, --receipts and --payments are not read by this command.
    r.scale = o.quick ? 10 : 1;
    r.size.projects = 1000 / r.scale;
    r.size.receipts = 200000 / r.scale;
    r.size.payments = 200000 / r.scale;
    r.size.ledgerReceipts = 100000 / r.scale;
    r.size.days = 1095;
    // --runs=0 is the same as leaving it out: 5 runs, or 3 with --quick.
    r.runs = o.runs > 0 ? o.runs : (o.quick ? 3 : 5);
    r.database = o.database.isEmpty() ? QStringLiteral("tamsaron_bench") : o.database;
    const QString schema = o.schema.isEmpty() ? defaultSchemaPath() : o.schema;
    const QDateTime started = QDateTime::currentDateTimeUtc();

    // Declared ahead of database, which drops the run's database through this session on the way
    // out.
    Connection admin;
    openAdmin(admin, o);
    QString serverVersion;
    {
        const QVector<Row> rows =
            admin.exec(QStringLiteral("select version()"), {}, Connection::Kind::Read).rows;
        if (!rows.isEmpty()) serverVersion = rows.first().value(0).toString();
    }
    std::optional<OwnDatabase> database;
    double seedSeconds = -1;
    // No OwnDatabase is made for data from an earlier run, so nothing is created and nothing
    // dropped. The plan is worked out from the sizes alone, so that run must have had the same
    // --quick setting.
    if (o.seeded) {
        checkDatabaseName(r.database);
        r.plan = seedPlan(r.size);
    } else {
        database.emplace(admin, r.database, schema, o.replace, o.keep); // in place: a temporary would drop it
        QElapsedTimer seedTimer;
        seedTimer.start();
        r.plan = database->seed(r.size);
        seedSeconds = seedTimer.elapsed() / 1000.0;
    }

    // Declared after database, so it is destroyed before the database is dropped.
    TDataModule1 module(connectionConfig(o, r.database));
    r.module = &module;
    r.floor = std::make_unique<FetchFloor>(connectionConfig(o, r.database));
    r.haveClient = programExists(o.mariadbClient);
    r.haveSsconvert = programExists(o.ssconvert);
    // This --quick is the client's own option and not the bench's: it makes the client print rows
    // as they arrive and not hold the whole result first.
    r.clientArgs = mariadbClientArgs(o, r.database) << QStringLiteral("--batch") << QStringLiteral("--quick");

    stepStartup(r);
    if (r.wanted("start")) stepProgramStart(r);
    if (r.wanted("overview")) stepOverview(r);
    if (r.wanted("ledger")) {
        // About 1,000, 10,000 and 100,000 rows.
        stepLedger(r, 4);
        stepLedger(r, 37);
        stepLedger(r, 365);
    }
    if (r.wanted("search")) {
        stepSearch(r, 37);
        stepSearch(r, 365);
        r.notes << QStringLiteral("The search panel filters 1 s after the last keystroke (a pause, not a "
                                  "speed) or at once on Enter; the pass after Enter is timed.");
    }
    if (r.wanted("sort")) stepSort(r);
    if (r.wanted("export")) stepWindowExport(r);
    if (r.wanted("export")) stepExportMemory(r);
    if (r.wanted("pdf")) stepPdf(r);
    if (r.wanted("statement")) stepStatement(r);
    if (r.wanted("writes")) stepWrites(r);
    if (r.wanted("memory")) stepLedgerMemory(r);
    // This step and the next make databases of their own through the admin session.
    if (r.wanted("million")) stepMillion(r, admin);
    if (r.wanted("backup")) stepBackup(r, admin);
    printReport(r, started, serverVersion, seedSeconds);
    return 0;
}

void setPlatformDescription(const QString &text)
{
    platformText() = text;
}

QString platformDescription()
{
    // Until a description has been set, this gives Qt's own name for the platform, such as xcb or
    // offscreen.
    return platformText().isEmpty() ? QGuiApplication::platformName() : platformText();
}
