#pragma once

#include "Connection.h"

#include <QString>

#include <optional>

class CredentialStore;
class QSettings;

// The TLS options of an option file's [client] group, as the mariadb client takes them: ssl
// (ssl=0, skip-ssl and disable-ssl turn it off), ssl-ca, ssl-cert, ssl-key,
// ssl-verify-server-cert and tls-version, with '-' and '_' alike and a "loose-" prefix allowed.
struct OptionFileTls
{
    std::optional<bool> ssl;
    std::optional<bool> verifyServerCert;
    QString ca;
    QString cert;
    QString key;
    QString tlsVersion;
};

// How the connection is encrypted, as the connection dialog offers it.
enum class Encryption {
    Preferred, // TLS whenever the server offers it, the certificate not checked
    Verified,  // TLS required, the certificate checked against the CA file and the host name
    Off,       // never TLS: only for a local socket or a loopback address
};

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
    Encryption encryption = Encryption::Preferred;
    QString caFile;
    // The option file's TLS options, which win over the two above.
    OptionFileTls fileTls;
    QString password;
    // Whether the password was read from the system's credential store (so it can be read there
    // again instead of being held in memory).
    bool passwordInStore = false;
};

// Whether the server is this machine: a local socket, "localhost" or a loopback address.
bool isLocalServer(const ConnectionConfig &config);

// The encryption a session of config asks the client library for: the dialog's choice, then the
// option file's TLS options over it. "เข้ารหัสเมื่อเซิร์ฟเวอร์รองรับ" over a local socket asks for
// none, since nothing crosses a network there.
TlsOptions tlsOptionsFor(const ConnectionConfig &config);

// The caption of each choice, as the dialog lists them, and the settings file's word for it
// ("preferred", "verify", "off").
QString encryptionCaption(Encryption e);
QString encryptionKey(Encryption e);

// The TLS options of an option file's [client] group, under the same checks as its password
// (it must exist, be a file and, on Unix, be readable by its owner alone). Throws AppError.
OptionFileTls readOptionFileTls(const QString &path);

// Reads group [connection] of the per-user settings (organisation "Tamsaron", application
// "tamsaron", INI format; on Linux $XDG_CONFIG_HOME/Tamsaron/tamsaron.ini): keys server, port,
// database, username, option_file, encryption ("preferred", "verify" or "off"), ca_file, and
// socket (a local server's socket, for development). A missing file or key keeps the default. The password
// comes from the option file; without one the program connects without a password. Throws AppError with a
// message that names the file and what is wrong with it.
ConnectionConfig loadConnectionConfig();
ConnectionConfig loadConnectionConfig(QSettings &settings);
// The same keys as they stand, for filling the connection dialog after a failed start: nothing
// is checked and no password read; a port that is not one keeps the default (portValid says so).
ConnectionConfig connectionKeys(QSettings &settings, bool *portValid = nullptr);

// The per-user settings file (which need not exist).
QString settingsFilePath();
bool settingsFileExists();

// Writes the [connection] group: server, port, database, username, encryption, and socket,
// option_file and ca_file when set (removed when not). Never the password.
void saveConnectionConfig(QSettings &settings, const ConnectionConfig &config);

// The key of a connection's password in the credential store: "user@server:port".
QString credentialKey(const ConnectionConfig &config);

// Without an option file, the password the credential store keeps for the connection; with
// none kept, or no store to ask, the password stays empty and the connection is tried without
// one. An option file, when named, wins and the store is not asked.
void takeStoredPassword(ConnectionConfig &config, CredentialStore &store);

// Writes a MySQL client option file holding only `password` in its `[client]` group, readable
// and writable by its owner alone from its creation on, replacing any file there at once.
// Throws AppError naming the file.
void writeOptionFile(const QString &path, const QString &password);

// The `password` of the `[client]` group of a MySQL client option file. The file must exist, be
// readable and (on Unix) be readable by its owner alone. Throws AppError.
QString readOptionFilePassword(const QString &path);
