// tamsaron-bench: seeds a database with believable data and measures the program's own code
// paths (Dataset, table model, grid with filter and footer, workbook writer) beside the
// mariadb client, a bare loop, Gnumeric's ssconvert and a CSV writer.

#include "Connection.h"
#include "Errors.h"
#include "ExportBench.h"
#include "Options.h"
#include "Run.h"
#include "Seed.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

int seedCommand(const BenchOptions &o)
{
    if (o.database.isEmpty()) throw AppError(QStringLiteral("seed needs --database"));
    const ConnectionConfig cfg = connectionConfig(o, o.database);
    Connection c;
    c.setHost(cfg.server);
    c.setPort(cfg.port);
    c.setSocket(cfg.socket);
    c.setUsername(cfg.username);
    c.setPassword(cfg.password);
    c.setDatabase(cfg.database);
    c.open();
    SeedSize size;
    size.projects = o.projects;
    size.receipts = o.receipts;
    size.payments = o.payments;
    size.days = o.days;
    size.ledgerReceipts = o.ledgerReceipts >= 0 ? o.ledgerReceipts : o.receipts / 2;
    QElapsedTimer t;
    t.start();
    const SeedPlan plan = seedDatabase(c, size);
    std::printf("seeded %d projects, %d receipts, %d payments in %.1f s; project %d holds %d receipts "
                "from %s to %s\n",
                size.projects, size.receipts, size.payments, t.elapsed() / 1000.0, plan.ledgerProject,
                plan.ledgerRows, qPrintable(plan.from.toString(Qt::ISODate)),
                qPrintable(plan.to.toString(Qt::ISODate)));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The grid is measured without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    try {
        QStringList args = app.arguments();
        args.removeFirst();
        // --help anywhere, as in `run --help`, asks for the options.
        if (args.isEmpty() || args.first() == QLatin1String("help") ||
            args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-?"))) {
            std::fputs(qPrintable(usageText()), stdout);
            return args.isEmpty() ? 2 : 0;
        }
        const BenchOptions o = parseOptions(args);
        if (o.command == QLatin1String("seed")) return seedCommand(o);
        if (o.command == QLatin1String("export")) return exportCommand(o);
        if (o.command == QLatin1String("run")) return runCommand(o, app.applicationFilePath());
        if (o.command == QLatin1String(MemoryProbeCommand)) return memoryProbeCommand(o);
        if (o.command == QLatin1String(OpenWindowCommand)) return openWindowCommand(o);
        throw AppError(QStringLiteral("unknown command %1\n\n%2").arg(o.command, usageText()));
    } catch (const AppError &e) {
        std::fprintf(stderr, "tamsaron-bench: %s\n", e.what());
        return 1;
    }
}
