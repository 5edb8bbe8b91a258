#pragma once

#include "core/Settings.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A start of the program as a user meets it: a new process until its first picture is drawn
// (the program says so on its standard output when TAMSARON_FIRST_PAINT asks), against a floor
// built with the bench: a plain Qt window with one label in the program's font.
namespace startbench {

// The hidden subcommand of the floor's process.
inline constexpr const char *FloorWindowCommand = "__floor-window";
// A label "ข้อมูลโครงการ" in the font the program takes, alone in a window shown maximised as the
// launcher is; writes "painted floor" once its first picture is drawn, and ends.
int floorWindowCommand();

// The program's settings for a connection, in a folder of their own that goes with this object:
// the connection of `config`, its password in an option file (the given one, else one of the
// folder's own with config's password), so no credential store is asked.
class ProgramSettings
{
public:
    ProgramSettings(ConnectionConfig config, const QString &optionFile);
    // For XDG_CONFIG_HOME.
    QString configHome() const;

private:
    QTemporaryDir m_dir;
};

// app/tamsaron of the build the bench belongs to.
QString defaultProgramPath(const QString &benchPath);

// Starts program with env and waits until it writes a line starting with mark; returns the
// milliseconds from the start to that line, and the line. The process is then left to end by
// itself (it is killed after 30 s). Throws AppError when it ends or stays silent first.
double startUntil(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                  const QByteArray &mark, QString *line);

} // namespace startbench
