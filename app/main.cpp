#include "Startup.h"

#include <QApplication>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

int main(int, char *argv[])
{
#ifdef Q_OS_LINUX
    // The process handles the database password: no core dump of it is written, and other
    // processes of the same user cannot attach to it or read its memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    // The program takes no command-line arguments; Qt is given none to interpret either.
    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    return runTamsaron();
}
