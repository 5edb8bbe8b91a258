/*
 * Measures how long a program takes from launch to a given line on its standard output, and
 * provides what such a run needs. ProgramSettings writes a connection into a temporary folder,
 * which goes with the object, so the object has to outlive the process that reads it. startUntil()
 * launches the process and listens, while floorWindowCommand() is the bare window to compare with.
 * Failures of the settings and of the launch surface as AppError.
 */
#include "StartBench.h"

#include "Errors.h"
#include "FirstPaint.h"
#include "Looks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>

namespace startbench {

int floorWindowCommand()
{
    Looks::useFontWithThai();
    QLabel label(QStringLiteral("ข้อมูลโครงการ"));
    // Set up before the window is shown, so the first painting cannot happen unobserved.
    FirstPaint::reportWindow(&label, QStringLiteral("floor"));
    label.showMaximized();
    return QApplication::exec();
}

ProgramSettings::ProgramSettings(ConnectionConfig config, const QString &optionFile)
{
    if (!m_dir.isValid()) throw AppError(QStringLiteral("cannot make a temporary folder"));
    config.optionFile = optionFile;
    if (config.optionFile.isEmpty()) {
        config.optionFile = m_dir.filePath(QStringLiteral("client.cnf"));
        QFile f(config.optionFile);
        // The permissions are narrowed to the owner before the password is written; the || chain
        // stops at the first step that fails.
        if (!f.open(QIODevice::WriteOnly) ||
            !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            f.write("[client]\npassword=" + config.password.toUtf8() + '\n') < 0)
            throw AppError(QStringLiteral("cannot write %1").arg(config.optionFile));
    }
    QDir().mkpath(m_dir.filePath(QStringLiteral("Tamsaron")));
    QSettings s(m_dir.filePath(QStringLiteral("Tamsaron/tamsaron.ini")), QSettings::IniFormat);
    saveConnectionConfig(s, config);
    // Forces the write now, so status() below reports a failed one; otherwise it would happen only
    // when s is destroyed.
    s.sync();
    if (s.status() != QSettings::NoError) throw AppError(QStringLiteral("cannot write %1").arg(s.fileName()));
}

QString ProgramSettings::configHome() const
{
    return m_dir.path();
}

QString defaultProgramPath(const QString &benchPath)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("tamsaron.exe");
#else
    const QString name = QStringLiteral("tamsaron");
#endif
    // cleanPath() folds the "..": a bench at /b/bench/x gives /b/app/tamsaron.
    return QDir::cleanPath(QFileInfo(benchPath).absolutePath() + QStringLiteral("/../app/") + name);
}

double startUntil(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                  const QByteArray &mark, QString *line)
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    // Runs before start(), so creating the process counts towards the result.
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(30000))
        throw AppError(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()));
    QByteArray out;
    double ms = -1;
    while (ms < 0) {
        // The 60 s limit applies to each wait, not to the whole loop: output without the mark
        // starts a new wait.
        const bool more = p.waitForReadyRead(60000);
        out += p.readAllStandardOutput();
        for (const QByteArray &l : out.split('\n')) {
            // Output may arrive in pieces, so a line counts only once its newline is there: with
            // the mark "painted", a lone "painted fl" waits for the rest.
            if (l.startsWith(mark) && out.contains(l + '\n')) {
                ms = t.nsecsElapsed() / 1e6;
                *line = QString::fromUtf8(l);
            }
        }
        // Checked after the last output was searched, so a mark written just before the process
        // ended still counts.
        if (ms < 0 && !more) {
            p.kill();
            p.waitForFinished();
            throw AppError(QStringLiteral("%1 did not say \"%2\": %3%4")
                               .arg(program, QString::fromLatin1(mark), QString::fromUtf8(out),
                                    QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
        }
    }
    // The time is already taken, so neither this wait nor the kill changes the result.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return ms;
}

} // namespace startbench
