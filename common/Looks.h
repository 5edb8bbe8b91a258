#pragma once

#include <QString>

class QWidget;

// The program's looks, by the names the windows give them ("Darkroom", "Black",
// "Office2010Black", "Office2013LightGray", "VisualStudio2013Light", "Metropolis", "Blue").
// Every look is a Qt style sheet kept in one place (Looks.cpp).
namespace Looks {

// The style sheet of a look, scoped so it can be set on a widget and its children.
QString styleSheet(const QString &lookName);
// Sets the look's style sheet on the widget (appending to what the widget already has).
void apply(QWidget *widget, const QString &lookName);

} // namespace Looks
