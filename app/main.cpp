#include "DBModule.h"
#include "ErrorReport.h"
#include "MainU.h"
#include "Settings.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tamsaron"));
    QApplication::setApplicationName(QStringLiteral("tamsaron"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tamsaron"));

    TMainForm MainForm;
    std::unique_ptr<TDataModule1> module;
    if (!guarded(nullptr, [&] { module = std::make_unique<TDataModule1>(loadConnectionConfig()); }))
        return 1;
    MainForm.showMaximized();
    return app.exec();
}
