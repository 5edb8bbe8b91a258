#pragma once

#include "core/Settings.h"

#include <QString>
#include <QStringList>

class Connection;

// The bench's command line: a subcommand, connection options spelled as the `mariadb` client
// spells them, and the subcommand's own options.
struct BenchOptions
{
    QString command;

    // Connection, as the mariadb client takes it.
    QString host = QStringLiteral("localhost");
    int port = 3306;
    QString socket;
    QString user;
    QString optionFile;
    QString database;

    // seed
    int projects = 1000;
    int receipts = 200000;
    int payments = 200000;
    int days = 1095;
    int ledgerReceipts = -1; // receipts of the one ledger project; -1: half of them

    // export
    int rows = -1;
    QString out;

    // run
    bool quick = false;
    int runs = 0; // 0: the default for the size
    bool replace = false;
    bool keep = false;
    bool seeded = false; // measure a database an earlier run --keep left, as it is
    QStringList only;    // the measurements to make; empty: all
    QString screenshots; // a folder for a picture of each measured window after its load
    // Where windows are shown: empty for a real display when one can be had (the bench's own
    // Xvfb and openbox when DISPLAY is unset), "offscreen" for Qt's offscreen platform.
    QString platform;
    // The display number of the run's own Xvfb (-1: the first free one).
    int xvfbDisplay = -1;
    QString mariadbClient = QStringLiteral("mariadb");
    QString ssconvert = QStringLiteral("ssconvert");
    QString schema; // data/schema.sql unless given
    // The program's own executable, for the start-up rows; app/tamsaron of the bench's build
    // unless given.
    QString program;

    // the hidden memory probe and window opener
    QString window; // overview or ledger
    int ledgerProject = 0;
    QString from;
    QString to;
};

// Parses argv (without the program name). Throws AppError with a message for the user.
BenchOptions parseOptions(const QStringList &args);

QString usageText();

// The program's connection settings for these options; the password comes from the option
// file's [client] group, as the program itself reads it.
ConnectionConfig connectionConfig(const BenchOptions &o, const QString &database);

// Arguments that make the mariadb client connect the same way (connection only).
QStringList mariadbClientArgs(const BenchOptions &o, const QString &database);

// The same connection options again, for running the bench itself in a child process.
QStringList connectionArgs(const BenchOptions &o);

// Opens a session of the bench's own as the configuration says (its database may be empty).
void openSession(Connection &c, const ConnectionConfig &cfg);
