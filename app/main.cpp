#include "Startup.h"

#include <QApplication>

int main(int, char *argv[])
{
    // The program takes no command-line arguments; Qt is given none to interpret either.
    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    return runTamsaron();
}
