#pragma once

#include <QString>
#include <QStringList>

#include <QFont>

class QWidget;

// The program's looks, by the names the windows give them ("Darkroom", "Black",
// "Office2010Black", "Office2013LightGray", "VisualStudio2013Light", "Metropolis", "Blue").
// Every look is a Qt style sheet kept in one place (Looks.cpp).
namespace Looks {

// The style sheet of a look (empty for an unknown name). Its rules match only a widget marked
// with the look (property "look", a list of look names, as apply() sets it) and that widget's
// children.
QString styleSheet(const QString &lookName);
// Every known look name.
QStringList names();
// Marks the widget with the look and appends the look's style sheet to the widget's own.
//
// In "Office2013LightGray" and "VisualStudio2013Light" (edit dialog containers) every QLabel is
// taken for a caption: white text on a dark strip. Give a label that only shows a value or a
// picture the property lookRole = "plain".
void apply(QWidget *widget, const QString &lookName);

// The program's one typeface, "Tahoma" (it has the Thai glyphs), at a size in pixels. On a
// Windows without a Tahoma that has them (Wine has none), a family with both Thai and Latin.
QFont tahoma(int pixels, bool bold = false);

// The family itself when the font database has it with Thai letters; otherwise the first
// installed of the Thai families of Windows and of Linux that also has Latin letters, or any such
// family. Text in one font keeps Qt's measures of it true: mixed from two fonts, a Thai text's
// bounding box comes out about three lines tall, and an input centring it draws it above itself.
QString familyWithThai(const QString &family);

// On Windows without a Tahoma that has Thai letters (Wine), the application's default font takes
// familyWithThai("Tahoma") too: widgets under a style sheet draw in the default font, where a
// project code mixed from two fonts would be drawn above its box. Elsewhere nothing changes.
// Called once at start-up, before any window.
void useFontWithThai();

} // namespace Looks
