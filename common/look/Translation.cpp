/*
 * Loads Qt's Thai texts from the program's resources and installs them on the application object,
 * which must exist by then; later successful calls change nothing.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace Translation {

bool installQtThai()
{
    static QTranslator *installed = nullptr;
    if (installed) return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral(":/translations/qtbase_th.qm"))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

} // namespace Translation
