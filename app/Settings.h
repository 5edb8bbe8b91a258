#pragma once

#include <QString>

class QSettings;

// Where and as whom the program connects. The password is never stored in the settings: it is
// read from the MySQL client option file the settings name.
struct ConnectionConfig
{
    QString server = QStringLiteral("localhost");
    int port = 3306;
    QString socket;
    QString database = QStringLiteral("tamsaron");
    QString username = QStringLiteral("apps");
    QString optionFile;
    QString password;
};

// Reads group [connection] of the per-user settings (organisation "Tamsaron", application
// "tamsaron", INI format; on Linux $XDG_CONFIG_HOME/Tamsaron/tamsaron.ini): keys server, port,
// database, username, option_file, and socket (a local server's socket, for development). A
// missing file or key keeps the default. The password comes from the option file; without one
// the program connects without a password. Throws AppError with a message that names the file
// and what is wrong with it.
ConnectionConfig loadConnectionConfig();
ConnectionConfig loadConnectionConfig(QSettings &settings);

// The `password` of the `[client]` group of a MySQL client option file. The file must exist, be
// readable and (on Unix) be readable by its owner alone. Throws AppError.
QString readOptionFilePassword(const QString &path);
