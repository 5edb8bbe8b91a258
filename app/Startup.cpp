#include "Startup.h"

#include "DBModule.h"
#include "ErrorReport.h"
#include "Icons.h"
#include "MainU.h"

#include <QApplication>
#include <memory>

int runTamsaron(const std::function<ConnectionConfig()> &settings)
{
    // The application's title is its name: message boxes carry it. No display name is set, so
    // window captions stay exactly as each window gives them.
    QApplication::setOrganizationName(QStringLiteral("Tamsaron"));
    QApplication::setApplicationName(QStringLiteral("Tamsaron"));
    // Every window carries the program's picture; the desktop matches its windows to the
    // installed tamsaron.desktop entry.
    QApplication::setWindowIcon(Icons::application());
    QGuiApplication::setDesktopFileName(QStringLiteral("tamsaron"));

    auto mainForm = std::make_unique<TMainForm>();
    std::unique_ptr<TDataModule1> module;
    const bool started = guarded(nullptr, [&] {
        module = std::make_unique<TDataModule1>(settings ? settings() : loadConnectionConfig());
    });
    if (!started) return 1;
    mainForm->showMaximized();
    const int status = QApplication::exec();
    mainForm.reset();
    module.reset();
    return status;
}
