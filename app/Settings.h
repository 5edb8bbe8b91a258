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
// "tamsaron", INI format) and the password from its option file. Throws AppError with a message
// that names the option file and what is wrong with it.
ConnectionConfig loadConnectionConfig();
ConnectionConfig loadConnectionConfig(QSettings &settings);

// The `password` of the `[client]` group of a MySQL client option file. The file must exist, be
// readable and (on Unix) be readable by its owner alone. Throws AppError.
QString readOptionFilePassword(const QString &path);
