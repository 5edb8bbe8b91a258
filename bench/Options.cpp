/*
 * Turns the command line into a BenchOptions, and that into a connection configuration, an open
 * session or the arguments of a child process. parseOptions() first collects the options as text
 * in a map keyed by their long names, then copies those present into the fields, so an option not
 * given keeps the default from the struct. To take effect an option needs both an entry in
 * optionDefs() and a line that copies it. Input that cannot be used is thrown as an AppError whose
 * text is meant for the user.
 */
#include "Options.h"

#include "Connection.h"
#include "Errors.h"

#include <QHash>

namespace {

// Flag refuses a value, Text and Int need one. The reading loop treats Text and Int alike; a
// number is checked by toInt() when its field is filled.
enum class Kind { Text, Int, Flag };

struct OptionDef
{
    QString name;
    Kind kind;
};

const QList<OptionDef> &optionDefs()
{
    static const QList<OptionDef> list = {
        {QStringLiteral("host"), Kind::Text},
        {QStringLiteral("port"), Kind::Int},
        {QStringLiteral("socket"), Kind::Text},
        {QStringLiteral("user"), Kind::Text},
        {QStringLiteral("option-file"), Kind::Text},
        {QStringLiteral("database"), Kind::Text},
        {QStringLiteral("projects"), Kind::Int},
        {QStringLiteral("receipts"), Kind::Int},
        {QStringLiteral("payments"), Kind::Int},
        {QStringLiteral("days"), Kind::Int},
        {QStringLiteral("ledger-receipts"), Kind::Int},
        {QStringLiteral("rows"), Kind::Int},
        {QStringLiteral("out"), Kind::Text},
        {QStringLiteral("quick"), Kind::Flag},
        {QStringLiteral("runs"), Kind::Int},
        {QStringLiteral("replace"), Kind::Flag},
        {QStringLiteral("keep"), Kind::Flag},
        {QStringLiteral("mariadb"), Kind::Text},
        {QStringLiteral("ssconvert"), Kind::Text},
        {QStringLiteral("schema"), Kind::Text},
        {QStringLiteral("program"), Kind::Text},
        {QStringLiteral("ledger-project"), Kind::Int},
        {QStringLiteral("from"), Kind::Text},
        {QStringLiteral("to"), Kind::Text},
        {QStringLiteral("seeded"), Kind::Flag},
        {QStringLiteral("only"), Kind::Text},
        {QStringLiteral("screenshots"), Kind::Text},
        {QStringLiteral("window"), Kind::Text},
        {QStringLiteral("platform"), Kind::Text},
        {QStringLiteral("xvfb-display"), Kind::Int},
    };
    return list;
}

// The short forms the mariadb client also takes.
QString longName(const QString &shortName)
{
    // Case counts: P is the port, while p is not in the map. An unknown letter gives an empty
    // name, which the parser reports.
    static const QHash<QString, QString> map = {
        {QStringLiteral("h"), QStringLiteral("host")},     {QStringLiteral("P"), QStringLiteral("port")},
        {QStringLiteral("S"), QStringLiteral("socket")},   {QStringLiteral("u"), QStringLiteral("user")},
        {QStringLiteral("D"), QStringLiteral("database")},
    };
    return map.value(shortName);
}

// Takes 0 up to the largest int; "12x", an empty text, "-1" or a number too large throws. The -1
// defaults in BenchOptions can therefore not be typed by a user and keep their meaning of "not
// given".
int toInt(const QString &name, const QString &value)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < 0)
        throw AppError(QStringLiteral("--%1 takes a whole number from 0 up, not \"%2\"").arg(name, value));
    return v;
}

} // namespace

QString usageText()
{
    return QStringLiteral(
        "usage: tamsaron-bench COMMAND [connection options] [options]\n"
        "\n"
        "commands:\n"
        "  seed   --projects N --receipts M --payments K [--days D] [--ledger-receipts R]\n"
        "         fill an empty database made from data/schema.sql with generated data\n"
        "  export --rows N --out FILE\n"
        "         write N generated receipt-ledger rows to FILE as an Excel 97-2003 workbook\n"
        "         (on Linux it also prints the resident memory before writing and the peak)\n"
        "  run    [--quick] [--runs N] [--replace] [--keep] [--seeded] [--only LIST]\n"
        "         create the database, seed it, measure, print the table, drop the database\n"
        "         (--keep leaves it, --seeded measures one a --keep run left; LIST is some of\n"
        "         start,overview,ledger,search,sort,export,memory,pdf,writes,statement,million,\n"
        "         backup)\n"
        "         windows are timed on a real display: the bench's own Xvfb and openbox when\n"
        "         DISPLAY is unset and they are installed (on the first free display, or on\n"
        "         --xvfb-display=N); --platform=offscreen forces Qt's offscreen platform\n"
        "  help   this text; --help after any command prints it too\n"
        "\n"
        "connection options (as the mariadb client takes them):\n"
        "  --host=H (-h)  --port=P (-P)  --socket=PATH (-S)  --user=U (-u)  --database=D (-D)\n"
        "  --option-file=FILE   the password is the [client] group's `password` of FILE\n"
        "\n"
        "run also takes --mariadb=PATH, --ssconvert=PATH, --schema=FILE, --program=PATH (the\n"
        "program started for the start-up rows; app/tamsaron of the bench's build unless given)\n"
        "and --screenshots=DIR for a picture of each measured window as it was measured.\n");
}

BenchOptions parseOptions(const QStringList &args)
{
    BenchOptions o;
    // With no arguments the usage text itself is the error message.
    if (args.isEmpty()) throw AppError(usageText());
    // Taken as the command whatever it says; it is not checked here.
    o.command = args.first();
    QHash<QString, QString> values;
    for (int i = 1; i < args.size(); ++i) {
        QString a = args[i];
        QString name;
        QString value;
        bool hasValue = false;
        if (a.startsWith(QLatin1String("--"))) {
            name = a.mid(2);
            // Only the first = splits, so --out=a=b gives the value a=b. A bare --out= gives an
            // empty value that still counts as given.
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                hasValue = true;
            }
        } else if (a.size() >= 2 && a.startsWith(QLatin1Char('-'))) {
            // One letter is the option and the rest its value: -P3307 is port 3307, while a lone
            // -P takes the next argument.
            name = longName(a.mid(1, 1));
            if (name.isEmpty()) throw AppError(QStringLiteral("unknown option %1\n\n%2").arg(a, usageText()));
            if (a.size() > 2) {
                value = a.mid(2);
                hasValue = true;
            }
        } else {
            throw AppError(QStringLiteral("unexpected argument %1\n\n%2").arg(a, usageText()));
        }
        const OptionDef *def = nullptr;
        for (const OptionDef &s : optionDefs()) {
            if (s.name == name) def = &s;
        }
        if (!def) throw AppError(QStringLiteral("unknown option --%1\n\n%2").arg(name, usageText()));
        if (def->kind == Kind::Flag) {
            if (hasValue) throw AppError(QStringLiteral("--%1 takes no value").arg(name));
            // The text does not matter, as flag() looks only for the name in the map.
            value = QStringLiteral("1");
        } else if (!hasValue) {
            if (i + 1 >= args.size()) throw AppError(QStringLiteral("--%1 needs a value").arg(name));
            // Takes the next argument as it stands, even one that begins with a dash, and moves i
            // past it so that the loop does not read it again as an option.
            value = args[++i];
        }
        // insert() replaces, so of an option given twice the last value holds.
        values.insert(name, value);
    }

    // Does nothing for an option that was not given; an empty value that was given does replace
    // the default.
    auto text = [&](const char *n, QString &field) {
        const QString k = QString::fromLatin1(n);
        if (values.contains(k)) field = values.value(k);
    };
    auto number = [&](const char *n, int &field) {
        const QString k = QString::fromLatin1(n);
        if (values.contains(k)) field = toInt(k, values.value(k));
    };
    // Unlike the two above it writes the field either way, so a flag not given ends as false.
    auto flag = [&](const char *n, bool &field) { field = values.contains(QString::fromLatin1(n)); };

    text("host", o.host);
    number("port", o.port);
    text("socket", o.socket);
    text("user", o.user);
    text("option-file", o.optionFile);
    text("database", o.database);
    number("projects", o.projects);
    number("receipts", o.receipts);
    number("payments", o.payments);
    number("days", o.days);
    number("ledger-receipts", o.ledgerReceipts);
    number("rows", o.rows);
    text("out", o.out);
    flag("quick", o.quick);
    number("runs", o.runs);
    flag("replace", o.replace);
    flag("keep", o.keep);
    flag("seeded", o.seeded);
    text("screenshots", o.screenshots);
    text("platform", o.platform);
    number("xvfb-display", o.xvfbDisplay);
    if (values.contains(QStringLiteral("only"))) {
        static const QStringList known = {
            QStringLiteral("overview"),  QStringLiteral("ledger"), QStringLiteral("search"),
            QStringLiteral("export"),    QStringLiteral("memory"), QStringLiteral("pdf"),
            QStringLiteral("writes"),    QStringLiteral("sort"),   QStringLiteral("backup"),
            QStringLiteral("statement"), QStringLiteral("start"),  QStringLiteral("million")};
        // Empty entries are dropped: "ledger,,pdf" is two names, and a list of commas alone leaves
        // the field empty, which means all measurements.
        o.only = values.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &m : o.only) {
            // Names are compared without trimming, so "ledger, pdf" is refused for its " pdf".
            if (!known.contains(m))
                throw AppError(QStringLiteral("--only takes a comma-separated list of %1")
                                   .arg(known.join(QStringLiteral(", "))));
        }
    }
    text("mariadb", o.mariadbClient);
    text("ssconvert", o.ssconvert);
    text("schema", o.schema);
    text("program", o.program);
    number("ledger-project", o.ledgerProject);
    text("from", o.from);
    text("to", o.to);
    text("window", o.window);

    if (o.user.isEmpty()) {
        // Like the mariadb client: the login name.
        o.user = qEnvironmentVariable("USER");
        if (o.user.isEmpty()) o.user = qEnvironmentVariable("USERNAME");
    }
    // toInt() lets 0 through, so the lower limit is checked here, whichever command is given.
    if (o.days < 1) throw AppError(QStringLiteral("--days must be at least 1"));
    return o;
}

ConnectionConfig connectionConfig(const BenchOptions &o, const QString &database)
{
    ConnectionConfig c;
    c.server = o.host;
    c.port = o.port;
    c.socket = o.socket;
    c.username = o.user;
    // The parameter is used and not o.database, because callers also ask for no database at all or
    // for one with a suffix, on the same server with the same login.
    c.database = database;
    c.optionFile = o.optionFile;
    if (!o.optionFile.isEmpty()) c.password = readOptionFilePassword(o.optionFile);
    return c;
}

QStringList mariadbClientArgs(const BenchOptions &o, const QString &database)
{
    // The client accepts --defaults-file and --no-defaults only as its first argument, so one of
    // them has to head the list. Callers append their own options behind it.
    QStringList a;
    // The client reads the same option file for its password, and nothing else from elsewhere.
    if (!o.optionFile.isEmpty())
        a << QStringLiteral("--defaults-file=") + o.optionFile;
    else
        a << QStringLiteral("--no-defaults");
    a << QStringLiteral("--host=") + o.host << QStringLiteral("--port=") + QString::number(o.port)
      << QStringLiteral("--user=") + o.user;
    if (!o.socket.isEmpty()) a << QStringLiteral("--socket=") + o.socket;
    if (!database.isEmpty()) a << QStringLiteral("--database=") + database;
    return a;
}

QStringList connectionArgs(const BenchOptions &o)
{
    // Written as --name=value so that parseOptions() in the child keeps a value with its option
    // even when it begins with a dash. The password is not passed on; the child reads it from the
    // option file again. The database is left for the caller to add.
    QStringList a;
    a << QStringLiteral("--host=") + o.host << QStringLiteral("--port=") + QString::number(o.port)
      << QStringLiteral("--user=") + o.user;
    if (!o.socket.isEmpty()) a << QStringLiteral("--socket=") + o.socket;
    if (!o.optionFile.isEmpty()) a << QStringLiteral("--option-file=") + o.optionFile;
    return a;
}

void openSession(Connection &c, const ConnectionConfig &cfg)
{
    // All settings are made before open(), which comes last. The connection stays the caller's.
    c.setHost(cfg.server);
    c.setPort(cfg.port);
    c.setSocket(cfg.socket);
    c.setUsername(cfg.username);
    c.setPassword(cfg.password);
    c.setDatabase(cfg.database);
    c.open();
}
