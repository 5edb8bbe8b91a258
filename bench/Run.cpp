#include "Run.h"

#include "DBModule.h"
#include "Errors.h"
#include "ExportBench.h"
#include "Scenes.h"
#include "Seed.h"
#include "SqlText.h"

#include <QApplication>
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
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

namespace {

struct Stats
{
    double median = 0;
    double min = 0;
    double max = 0;
};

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
    if (before) before();
    step();
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before) before();
        QElapsedTimer t;
        t.start();
        step();
        times.append(t.nsecsElapsed() / 1e6);
    }
    return statsOf(times);
}

// Ours and the peer's, one after the other in every round, so a busy machine slows both alike.
// One untimed warm-up round first; `before` runs untimed ahead of each step.
std::pair<Stats, Stats> measurePair(int runs, const std::function<void()> &ours,
                                    const std::function<void()> &peer,
                                    const std::function<void()> &before = {})
{
    QVector<double> a;
    QVector<double> b;
    for (int i = 0; i <= runs; ++i) {
        for (int side = 0; side < 2; ++side) {
            if (before) before();
            QElapsedTimer t;
            t.start();
            (side == 0 ? ours : peer)();
            if (i > 0) (side == 0 ? a : b).append(t.nsecsElapsed() / 1e6);
        }
    }
    return {statsOf(a), statsOf(b)};
}

// Runs a program to completion with its output thrown away; throws when it fails.
void runProgram(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw AppError(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()));
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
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
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    if (p.exitCode() != 0)
        throw AppError(
            QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError())));
    const qsizetype lines = out.count('\n');
    return lines > 0 ? int(lines - 1) : 0;
}

bool programExists(const QString &program)
{
    if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString sqlStringLiteral(const QString &s)
{
    QString e = s;
    e.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    e.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + e + QLatin1Char('\'');
}

// A value the bench itself generated, written as a typed SQL literal for the mariadb client.
QString sqlLiteral(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return QStringLiteral("DATE '%1'").arg(v.toDate().toString(Qt::ISODate));
    if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    throw AppError(QStringLiteral("the bench passes only dates and whole numbers to the mariadb client"));
}

// The same statement with the same parameters through the client: a server-side prepared
// statement, as the program's driver runs it.
QByteArray preparedScript(const QString &sql, const Bindings &params)
{
    QStringList names;
    const QString q = positional(sql, &names);
    QString script;
    QStringList vars;
    for (const QString &n : names) {
        QVariant value;
        bool found = false;
        for (const auto &p : params) {
            if (p.first == n) {
                value = p.second;
                found = true;
            }
        }
        if (!found) throw AppError(QStringLiteral("no value for :%1").arg(n));
        script += QStringLiteral("SET @%1 = %2;\n").arg(n, sqlLiteral(value));
        vars << QLatin1Char('@') + n;
    }
    script += QStringLiteral("PREPARE bench_stmt FROM %1;\n").arg(sqlStringLiteral(q));
    script += vars.isEmpty()
                  ? QStringLiteral("EXECUTE bench_stmt;\n")
                  : QStringLiteral("EXECUTE bench_stmt USING %1;\n").arg(vars.join(QStringLiteral(", ")));
    return script.toUtf8();
}

struct MemoryFigures
{
    int rows = 0;
    qint64 baseKiB = 0;
    qint64 peakKiB = 0;
    qint64 afterKiB = 0;
    qint64 trimmedKiB = 0;
};

#ifdef Q_OS_LINUX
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

struct Line
{
    QString measure;
    QString ours;
    QString peer;
    QString peerValue;
    QString ratio;
    QString target;
    QString met;
};

QString ms(const Stats &s)
{
    auto f = [](double v) {
        return v >= 100 ? QString::number(v, 'f', 0) : QString::number(v, 'f', v >= 10 ? 1 : 2);
    };
    return QStringLiteral("%1 ms [%2–%3]").arg(f(s.median), f(s.min), f(s.max));
}

QString ratioText(double r)
{
    return QString::number(r, 'f', r >= 10 ? 1 : 2) + QLatin1Char('x');
}

QString yesNo(bool ok)
{
    return ok ? QStringLiteral("yes") : QStringLiteral("**no**");
}

QString thousands(qint64 n)
{
    QString s = QString::number(n);
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

QString cpuName()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }
    return QSysInfo::currentCpuArchitecture();
}

// A session without a database, to create and drop the run's own.
void openAdmin(Connection &c, const BenchOptions &o)
{
    const ConnectionConfig cfg = connectionConfig(o, QString());
    c.setHost(cfg.server);
    c.setPort(cfg.port);
    c.setSocket(cfg.socket);
    c.setUsername(cfg.username);
    c.setPassword(cfg.password);
    c.open();
}

MemoryFigures probeMemory(const BenchOptions &o, const QString &selfPath, const QString &database,
                          const SeedPlan &plan)
{
    QProcess p;
    QStringList args;
    args << QString::fromLatin1(MemoryProbeCommand) << connectionArgs(o)
         << QStringLiteral("--database=") + database
         << QStringLiteral("--ledger-project=") + QString::number(plan.ledgerProject)
         << QStringLiteral("--from=") + plan.from.toString(Qt::ISODate)
         << QStringLiteral("--to=") + plan.to.toString(Qt::ISODate);
    p.start(selfPath, args);
    if (!p.waitForStarted(30000))
        throw AppError(QStringLiteral("cannot start the memory probe: %1").arg(p.errorString()));
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw AppError(QStringLiteral("the memory probe failed: %1%2")
                           .arg(out, QString::fromLocal8Bit(p.readAllStandardError())));
    MemoryFigures m;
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

} // namespace

int memoryProbeCommand(const BenchOptions &o)
{
#ifdef Q_OS_LINUX
    TDataModule1 module(connectionConfig(o, o.database));
    LedgerScene ledger(module, o.ledgerProject);
    const QDate from = QDate::fromString(o.from, Qt::ISODate);
    const QDate to = QDate::fromString(o.to, Qt::ISODate);
    QApplication::processEvents();
    const qint64 base = statusKiB("VmRSS");
    // Restart the peak from here, so it is the load's and not the start-up's.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    }
    const int rows = ledger.load(from, to);
    const qint64 peak = statusKiB("VmHWM");
    const qint64 after = statusKiB("VmRSS");
    malloc_trim(0);
    const qint64 trimmed = statusKiB("VmRSS");
    std::printf("rows=%d base=%lld peak=%lld after=%lld trimmed=%lld\n", rows, static_cast<long long>(base),
                static_cast<long long>(peak), static_cast<long long>(after), static_cast<long long>(trimmed));
    return 0;
#else
    Q_UNUSED(o);
    std::printf("memory is measured on Linux only\n");
    return 1;
#endif
}

int runCommand(const BenchOptions &o, const QString &selfPath)
{
    const int scale = o.quick ? 10 : 1;
    SeedSize size;
    size.projects = 1000 / scale;
    size.receipts = 200000 / scale;
    size.payments = 200000 / scale;
    size.ledgerReceipts = 100000 / scale;
    size.days = 1095;
    const int exportRows = 65535 / scale;
    const int runs = o.runs > 0 ? o.runs : (o.quick ? 3 : 5);
    const QString database = o.database.isEmpty() ? QStringLiteral("tamsaron_bench") : o.database;
    const QString schema = o.schema.isEmpty() ? defaultSchemaPath() : o.schema;
    const QDateTime started = QDateTime::currentDateTimeUtc();

    Connection admin;
    openAdmin(admin, o);
    QString serverVersion;
    {
        const QVector<Row> rows =
            admin.exec(QStringLiteral("select version()"), {}, Connection::Kind::Read).rows;
        if (!rows.isEmpty()) serverVersion = rows.first().value(0).toString();
    }
    auto wanted = [&](const char *m) { return o.only.isEmpty() || o.only.contains(QString::fromLatin1(m)); };
    struct Dropper
    {
        Connection &c;
        QString name;
        bool keep;
        ~Dropper()
        {
            if (keep) return;
            try {
                dropDatabase(c, name);
            } catch (const AppError &e) {
                std::fprintf(stderr, "tamsaron-bench: could not drop database %s: %s\n", qPrintable(name),
                             e.what());
            }
        }
    };
    std::optional<Dropper> dropper;
    SeedPlan plan;
    double seedSeconds = -1;
    if (o.seeded) {
        checkDatabaseName(database);
        plan = seedPlan(size);
    } else {
        createDatabase(admin, database, o.replace);
        dropper.emplace(admin, database, o.keep); // in place: a temporary would drop it at once
        admin.setDatabase(database);
        loadSchema(admin, schema);
        QElapsedTimer seedTimer;
        seedTimer.start();
        plan = seedDatabase(admin, size);
        seedSeconds = seedTimer.elapsed() / 1000.0;
        admin.setDatabase(QString());
    }

    TDataModule1 module(connectionConfig(o, database));
    const bool haveClient = programExists(o.mariadbClient);
    const bool haveSsconvert = programExists(o.ssconvert);
    const QStringList clientArgs = mariadbClientArgs(o, database) << QStringLiteral("--batch");
    QList<Line> lines;
    QStringList notes;
    auto shoot = [&](QWidget *w, const QString &name) {
        QDir().mkpath(o.screenshots);
        const QString path = QDir(o.screenshots).filePath(name);
        if (!saveScreenshot(w, path)) throw AppError(QStringLiteral("cannot write %1").arg(path));
        std::fprintf(stderr, "run: %s\n", qPrintable(path));
    };

    if (haveClient) {
        const Stats startup = measure(runs, [&] { runProgram(o.mariadbClient, clientArgs, "select 1;\n"); });
        notes << QStringLiteral("The mariadb client's times include its start and login: %1 for `select 1`.")
                     .arg(ms(startup));
    }

    // Times a window's load against the mariadb client running the same script, in turn, after
    // checking that both see the same rows. Returns our times and fills the line's peer columns.
    auto againstClient = [&](const QString &what, const QByteArray &script, const std::function<void()> &load,
                             const int &shown, QVector<double> &painting, Line &l) {
        if (!haveClient) {
            painting.clear();
            l.peerValue = QStringLiteral("(%1 not found)").arg(o.mariadbClient);
            return measure(runs, load);
        }
        load();
        const int peerRows = clientRows(o.mariadbClient, clientArgs, script);
        if (peerRows != shown)
            notes << QStringLiteral("**%1 shows %2 rows, the mariadb client printed %3.**")
                         .arg(what)
                         .arg(shown)
                         .arg(peerRows);
        painting.clear();
        const auto [mine, peer] =
            measurePair(runs, load, [&] { runProgram(o.mariadbClient, clientArgs, script); });
        l.peerValue = ms(peer);
        l.ratio = ratioText(mine.median / peer.median);
        l.met = yesNo(mine.median <= 1.5 * peer.median);
        return mine;
    };

    // 1. Project overview.
    if (wanted("overview")) {
        std::fprintf(stderr, "run: project overview\n");
        OverviewScene overview(module);
        int shown = 0;
        QVector<double> painting;
        auto load = [&] {
            shown = overview.load();
            painting << overview.lastPaintMs();
        };
        Line l;
        l.peer = QStringLiteral("`mariadb --batch`, same statement");
        l.target = QStringLiteral("≤ 1.5x");
        const Stats ours =
            againstClient(QStringLiteral("The project list"),
                          (overview.statement() + QStringLiteral(";\n")).toUtf8(), load, shown, painting, l);
        l.measure = QStringLiteral("Project overview (%1 rows, footer sums)").arg(thousands(shown));
        l.ours = ms(ours);
        lines << l;
        if (!painting.isEmpty()) painting.removeFirst(); // the warm-up
        notes << QStringLiteral(
                     "Project overview: of its time, %1 went to showing the rows (events and painting). "
                     "Footer: %2.")
                     .arg(ms(statsOf(painting)), overview.footerText());
        if (!o.screenshots.isEmpty()) shoot(overview.window(), QStringLiteral("overview.png"));
    }

    // 2 and 3. The ledger and its search panel.
    if (!LedgerScene::available()) {
        notes << QStringLiteral("This build has no receipt ledger: its measurements are left out.");
    } else if (wanted("ledger") || wanted("search")) {
        std::fprintf(stderr, "run: ledger\n");
        LedgerScene ledger(module, plan.ledgerProject);
        int shown = 0;
        QVector<double> painting;
        auto load = [&] {
            shown = ledger.load(plan.from, plan.to);
            painting << ledger.lastPaintMs();
        };
        Line l;
        l.peer = QStringLiteral("`mariadb --batch`, same statement and parameters");
        l.target = QStringLiteral("≤ 1.5x");
        Stats ours;
        if (!wanted("ledger"))
            load(); // only for the search
        else
            ours = againstClient(QStringLiteral("The ledger"),
                                 preparedScript(ledger.statement(), ledger.parameters(plan.from, plan.to)),
                                 load, shown, painting, l);
        if (!painting.isEmpty()) painting.removeFirst(); // the warm-up
        l.measure = QStringLiteral("Ledger `Load_Data` (%1 rows, footer sum)").arg(thousands(shown));
        l.ours = ms(ours);
        if (!o.screenshots.isEmpty()) shoot(ledger.window(), QStringLiteral("ledger.png"));
        if (wanted("ledger")) {
            lines << l;
            notes
                << QStringLiteral(
                       "Ledger: of its time, %1 went to showing the rows (events and painting). Footer: %2.")
                       .arg(ms(statsOf(painting)), ledger.footerText());
            // The window's own export of what it shows, for the record: more rows than a sheet
            // holds, through the grid's export and the writer.
            QTemporaryDir dir;
            if (dir.isValid()) {
                const QString path = dir.filePath(QStringLiteral("ledger.xls"));
                const Stats e = measure(qMin(runs, 3), [&] { ledger.exportTo(path); });
                notes
                    << QStringLiteral(
                           "The ledger window's export of its %1 rows (grid export and writer): %2, %3 KiB.")
                           .arg(thousands(shown), ms(e), thousands(QFileInfo(path).size() / 1024));
            }
        }

        std::fprintf(stderr, "run: search panel\n");
        const QList<QStringList> texts = ledger.shownTexts();
        const Qt::CaseSensitivity cs = ledger.filterCase();
        const QList<QPair<QString, QString>> searches = {
            {QStringLiteral("a Thai word"), QStringLiteral("สมชาย")},
            {QStringLiteral("a number"), QStringLiteral("777")}};
        for (const auto &search : wanted("search") ? searches : decltype(searches)()) {
            const QString word = search.second;
            int left = 0;
            // Each pass starts from every row shown; clearing the search is not part of it.
            int counted = 0;
            auto loop = [&] {
                int n = 0;
                for (const QStringList &row : texts) {
                    for (const QString &s : row) {
                        if (s.contains(word, cs)) {
                            ++n;
                            break;
                        }
                    }
                }
                counted = n;
            };
            const auto [filter, bare] = measurePair(
                runs, [&] { left = ledger.filter(word); }, loop, [&] { ledger.filter(QString()); });
            ledger.filter(QString());
            Line f;
            f.measure = QStringLiteral("Search panel, %1 \"%2\" (%3 of %4 rows match)")
                            .arg(search.first, word, thousands(left), thousands(shown));
            f.ours = ms(filter);
            f.peer = QStringLiteral("bare loop over the same strings");
            f.peerValue = ms(bare);
            f.ratio = ratioText(filter.median / bare.median);
            f.target = QStringLiteral("≤ 3x");
            f.met = yesNo(filter.median <= 3 * bare.median);
            if (counted != left)
                notes << QStringLiteral("The search for \"%1\" kept %2 rows, the bare loop matched %3.")
                             .arg(word)
                             .arg(left)
                             .arg(counted);
            lines << f;
        }
    }

    // 4. Export.
    if (wanted("export")) {
        std::fprintf(stderr, "run: export\n");
        QTemporaryDir dir;
        if (!dir.isValid()) throw AppError(QStringLiteral("cannot make a temporary folder"));
        const QVector<LedgerRow> rows = generateLedgerRows(exportRows);
        const QString xlsPath = dir.filePath(QStringLiteral("ledger.xls"));
        const QString csvPath = dir.filePath(QStringLiteral("ledger.csv"));
        const auto [ours, csv] = measurePair(
            runs, [&] { writeLedgerXls(rows, xlsPath); }, [&] { writeLedgerCsv(rows, csvPath); });
        const QString label = QStringLiteral("Export %1 rows to xls").arg(thousands(exportRows));
        Line a;
        a.measure = label;
        a.ours = ms(ours);
        a.peer = QStringLiteral("Gnumeric `ssconvert` CSV → xls");
        a.target = QStringLiteral("≥ 20x faster");
        if (haveSsconvert) {
            const QString peerOut = dir.filePath(QStringLiteral("ssconvert.xls"));
            const QStringList args = {QStringLiteral("--export-type=Gnumeric_Excel:excel_biff8"), csvPath,
                                      peerOut};
            const Stats peer = measure(qMin(runs, 3), [&] {
                QFile::remove(peerOut);
                runProgram(o.ssconvert, args);
            });
            a.peerValue = ms(peer);
            a.ratio = QStringLiteral("%1 faster").arg(ratioText(peer.median / ours.median));
            a.met = yesNo(peer.median >= 20 * ours.median);
        } else {
            a.peerValue = QStringLiteral("(%1 not found)").arg(o.ssconvert);
        }
        lines << a;
        Line b;
        b.measure = label;
        b.ours = ms(ours);
        b.peer = QStringLiteral("the same rows written as CSV (floor)");
        b.peerValue = ms(csv);
        b.ratio = ratioText(ours.median / csv.median);
        b.target = QStringLiteral("≤ 3x");
        b.met = yesNo(ours.median <= 3 * csv.median);
        lines << b;
        notes << QStringLiteral("The workbook is %1 KiB, the CSV %2 KiB.")
                     .arg(thousands(QFileInfo(xlsPath).size() / 1024),
                          thousands(QFileInfo(csvPath).size() / 1024));
    }

    // 5. Memory, in a child process that only loads the ledger.
    std::optional<MemoryFigures> mem;
#ifdef Q_OS_LINUX
    if (wanted("memory") && LedgerScene::available()) {
        std::fprintf(stderr, "run: memory\n");
        mem = probeMemory(o, selfPath, database, plan);
        const double rows = qMax(1, mem->rows);
        const double after = (mem->afterKiB - mem->baseKiB) * 1024.0 / rows;
        const double peak = (mem->peakKiB - mem->baseKiB) * 1024.0 / rows;
        Line m;
        m.measure = QStringLiteral("Ledger memory after loading (%1 rows)").arg(thousands(mem->rows));
        m.ours = QStringLiteral("%1 bytes/row").arg(qRound(after));
        m.peer = QStringLiteral("–");
        m.target = QStringLiteral("< 1 KiB/row");
        m.met = yesNo(after < 1024);
        lines << m;
        Line p;
        p.measure = QStringLiteral("Ledger memory at the peak of loading");
        p.ours = QStringLiteral("%1 bytes/row").arg(qRound(peak));
        p.peer = QStringLiteral("–");
        p.target = QStringLiteral("< 2 KiB/row");
        p.met = yesNo(peak < 2048);
        lines << p;
        notes << QStringLiteral(
                     "Memory: resident %1 KiB before loading, peak %2 KiB, %3 KiB after, %4 KiB once "
                     "the allocator returned its free pages (malloc_trim).")
                     .arg(thousands(mem->baseKiB), thousands(mem->peakKiB), thousands(mem->afterKiB),
                          thousands(mem->trimmedKiB));
    }
#else
    Q_UNUSED(selfPath);
#endif

    // The report, as Markdown.
    std::printf("tamsaron-bench run%s, %s; %s; MariaDB %s; Qt %s\n", o.quick ? " --quick" : "",
                qPrintable(started.toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))), qPrintable(cpuName()),
                qPrintable(serverVersion), qVersion());
    std::printf("Data: %s projects, %s receipts, %s payments%s; medians of %d runs after a warm-up, "
                "[min–max].\n\n",
                qPrintable(thousands(size.projects)), qPrintable(thousands(size.receipts)),
                qPrintable(thousands(size.payments)),
                seedSeconds >= 0 ? qPrintable(QStringLiteral(" (seeded in %1 s)").arg(seedSeconds, 0, 'f', 1))
                                 : " (seeded earlier)",
                runs);
    std::printf("| Measure | Tamsaron | Peer | Peer's time | Ratio | Target | Met |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Line &l : lines)
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(l.measure), qPrintable(l.ours),
                    qPrintable(l.peer), qPrintable(l.peerValue), qPrintable(l.ratio), qPrintable(l.target),
                    qPrintable(l.met));
    if (!notes.isEmpty()) {
        std::printf("\n");
        for (const QString &n : notes)
            std::printf("- %s\n", qPrintable(n));
    }
    std::fflush(stdout);
    return 0;
}
