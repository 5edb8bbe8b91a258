#include "Startup.h"

#include "BackupU.h"
#include "ConnectionDialog.h"
#include "DateText.h"
#include "ErrorReport.h"
#include "FirstPaint.h"
#include "Icons.h"
#include "ListFormBase.h"
#include "Looks.h"
#include "MainU.h"
#include "Messages.h"
#include "NumberLocale.h"
#include "Secret.h"
#include "Translation.h"
#include "core/CredentialStore.h"
#include "core/DBModule.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>
#include <memory>
#include <optional>
#include <utility>

namespace {

// What the dialog is filled with after a failed start: the settings as far as they can be read.
ConnectionConfig settingsToFill(CredentialStore &store)
{
    QSettings s(settingsFilePath(), QSettings::IniFormat);
    try {
        ConnectionConfig c = loadConnectionConfig(s);
        takeStoredPassword(c, store);
        return c;
    } catch (...) {
        return connectionKeys(s);
    }
}

// Every window carries the program's picture. On X11 a window is handed every size of it when it
// is made (eight files up to 256 x 256, decoded and sent to the server), so the launcher is made
// without it and takes it as soon as its first picture is drawn; a window shown before the
// launcher (the first run's connection settings, a failed login) takes it before it shows.
void showProgramPicture()
{
    static bool given = false;
    if (std::exchange(given, true)) return;
    QApplication::setWindowIcon(Icons::icon(Icon::Application));
}

class PictureAfterFirstPaint : public QObject
{
public:
    explicit PictureAfterFirstPaint(QWidget *window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            // Once the paint's pass is over and its picture is on the screen.
            QTimer::singleShot(0, this, [this] {
                showProgramPicture();
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

int runTamsaron(const std::function<ConnectionConfig()> &settings, CredentialStore *store)
{
    // The application's title is its name: message boxes carry it. No display name is set, so
    // window captions stay exactly as each window gives them.
    QApplication::setOrganizationName(QStringLiteral("Tamsaron"));
    QApplication::setApplicationName(QStringLiteral("Tamsaron"));
    Translation::installQtThai();
    NumberLocale::install();
    DateText::useSystemFormat();
    Looks::useFontWithThai();
    // The desktop matches the program's windows to the installed tamsaron.desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("tamsaron"));

    SystemCredentialStore systemStore;
    CredentialStore &credentials = store ? *store : systemStore;
    const auto configured = [&] {
        if (settings) return settings();
        ConnectionConfig c = loadConnectionConfig();
        takeStoredPassword(c, credentials);
        return c;
    };

    // List windows remember their layout in the settings file.
    if (!settings) TListForm::setLayoutSettingsFile(settingsFilePath());
    auto mainForm = std::make_unique<TMainForm>(nullptr, &credentials);
    new PictureAfterFirstPaint(mainForm.get());
    std::optional<ConnectionConfig> chosen;
    if (!settings && !settingsFileExists()) {
        showProgramPicture();
        ConnectionDialog first(ConnectionConfig{}, credentials);
        if (first.exec() != QDialog::Accepted) return 1;
        chosen = first.saved();
    }
    std::unique_ptr<TDataModule1> module;
    for (;;) {
        try {
            module = chosen ? std::make_unique<TDataModule1>(*chosen, &credentials)
                            : std::make_unique<TDataModule1>(configured(), &credentials);
            // The module reads a kept password again where it is kept; this copy goes.
            if (chosen && passwordIsKept(*chosen, &credentials)) Secret::release(chosen->password);
            break;
        } catch (...) {
            const QString why = currentErrorMessage(std::current_exception());
            showProgramPicture();
            if (!Msg::ask(nullptr, why + QStringLiteral("\n\nเปิดหน้าตั้งค่าการเชื่อมต่อหรือไม่?"), Msg::Icon::Error))
                return 1;
            ConnectionConfig fill = chosen ? *chosen : settingsToFill(credentials);
            if (settings && !chosen) {
                try {
                    fill = settings();
                } catch (...) {
                }
            }
            ConnectionDialog again(fill, credentials);
            if (again.exec() != QDialog::Accepted) return 1;
            chosen = again.saved();
        }
    }
    FirstPaint::watchLauncher(mainForm.get(), [&] { mainForm->BtnProjectClick(); });
    mainForm->showMaximized();
    // The reminder to back up, once the launcher is up; never for a test's own settings.
    if (!settings)
        QTimer::singleShot(0, mainForm.get(), [&] {
            guarded(mainForm.get(),
                    [&] { BackupU::remindAtStart(mainForm.get(), module->configured, &credentials); });
        });
    const int status = QApplication::exec();
    mainForm.reset();
    module.reset();
    return status;
}
