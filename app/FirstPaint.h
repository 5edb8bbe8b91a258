#pragma once

#include <QString>
#include <functional>

class QWidget;

// How long a start takes as a user meets it, for the bench: with TAMSARON_FIRST_PAINT set to
// "launcher", the program writes "painted launcher" to its standard output as soon as the
// launcher's first picture is drawn, and ends; set to "projects", it then opens the project list
// as its tile does and writes "painted projects N" once the list's first picture with its N rows
// is drawn, and ends. Unset (as always but under the bench), nothing is watched.
namespace FirstPaint {

// What TAMSARON_FIRST_PAINT asks for; empty for nothing.
QString asked();
// Watches the launcher when asked; openProjects opens the project list as its tile does.
void watchLauncher(QWidget *launcher, std::function<void()> openProjects);
// Writes "painted <name>" once window's first picture is drawn, then ends the event loop.
void reportWindow(QWidget *window, const QString &name);

} // namespace FirstPaint
