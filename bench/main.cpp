// tamsaron-bench: seeds a database with believable data and measures the program's own code
// paths (Dataset, table model, grid with filter and footer, workbook writer) beside the
// mariadb client, a bare loop, Gnumeric's ssconvert and a CSV writer.

#include "Connection.h"
#include "Errors.h"
#include "ExportBench.h"
#include "Options.h"
#include "Run.h"
#include "Seed.h"
#include "StartBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
extern char **environ;
#endif

namespace {

int seedCommand(const BenchOptions &o)
{
    if (o.database.isEmpty()) throw AppError(QStringLiteral("seed needs --database"));
    Connection c;
    openSession(c, connectionConfig(o, o.database));
    SeedSize size;
    size.projects = o.projects;
    size.receipts = o.receipts;
    size.payments = o.payments;
    size.days = o.days;
    size.ledgerReceipts = o.ledgerReceipts >= 0 ? o.ledgerReceipts : o.receipts / 2;
    QElapsedTimer t;
    t.start();
    const SeedPlan plan = seedDatabase(c, size);
    std::printf("seeded %d projects, %d receipts, %d payments in %.1f s; project %d holds %d receipts "
                "from %s to %s\n",
                size.projects, size.receipts, size.payments, t.elapsed() / 1000.0, plan.ledgerProject,
                plan.ledgerRows, qPrintable(plan.from.toString(Qt::ISODate)),
                qPrintable(plan.to.toString(Qt::ISODate)));
    return 0;
}

#ifdef Q_OS_UNIX
// An X server and window manager of the run's own, so windows are timed as a user's display
// shows them (a real platform costs each window its mapping, its frame and its painting through
// the X server); both are stopped when the run ends.
class PrivateDisplay
{
public:
    ~PrivateDisplay()
    {
        for (pid_t pid : {m_wm, m_server}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts Xvfb on the given display, or on a free one when empty (it says which), then openbox
    // on it when installed.
    bool start(const std::string &display)
    {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        std::vector<const char *> serverArgs;
        serverArgs.push_back("Xvfb");
        if (!display.empty()) serverArgs.push_back(display.c_str());
        for (const char *a : {"-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp"})
            serverArgs.push_back(a);
        serverArgs.push_back(nullptr);
        if (!spawnQuiet(serverArgs.data(), fds[0], &m_server)) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty()) return false;
        m_display = ":" + number;
        ::setenv("DISPLAY", m_display.c_str(), 1);
        const char *wmArgs[] = {"openbox", "--sm-disable", nullptr};
        m_withWm = spawnQuiet(wmArgs, -1, &m_wm);
        // The window manager takes the screen before the first window is mapped.
        if (m_withWm) ::usleep(500 * 1000);
        return true;
    }

    QString description() const
    {
        return QStringLiteral("xcb, the bench's own Xvfb %1 at 1366x768%2")
            .arg(QString::fromStdString(m_display), m_withWm ? QStringLiteral(" with openbox") : QString());
    }

private:
    static bool spawnQuiet(const char *const *args, int closeFd, pid_t *pid)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawnp(pid, args[0], &actions, nullptr, const_cast<char *const *>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) *pid = -1;
        return rc == 0;
    }

    pid_t m_server = -1;
    pid_t m_wm = -1;
    std::string m_display;
    bool m_withWm = false;
};
#endif

// Whether the command line asks for `run` on Qt's offscreen platform; the display its own Xvfb is
// asked to take (":N"), or empty.
bool runOffscreen(int argc, char **argv, bool *isRun, std::string *display)
{
    *isRun = argc > 1 && std::string(argv[1]) == "run";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string option = "--xvfb-display";
        if (a.rfind(option + "=", 0) == 0) {
            // Built by appending: GCC 12 at -O3 takes ":" + std::string for an overlapping copy.
            display->assign(1, ':');
            display->append(a, option.size() + 1);
        }
        if (a == option && i + 1 < argc) *display = std::string(":") + argv[i + 1];
        if (a == "--platform=offscreen" ||
            (a == "--platform" && i + 1 < argc && std::string(argv[i + 1]) == "offscreen"))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    bool isRun = false;
    std::string xvfbDisplay;
    const bool offscreen = runOffscreen(argc, argv, &isRun, &xvfbDisplay);
    QString platform;
#ifdef Q_OS_UNIX
    PrivateDisplay display;
    if (isRun && !offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && display.start(xvfbDisplay)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        platform = display.description();
    }
#endif
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a display of its own, the grid is measured without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (platform.isEmpty())
        platform = QGuiApplication::platformName() == QLatin1String("xcb")
                       ? QStringLiteral("xcb on %1").arg(qEnvironmentVariable("DISPLAY"))
                       : QGuiApplication::platformName();
    setPlatformDescription(platform);
    app.setQuitOnLastWindowClosed(false);
    try {
        QStringList args = app.arguments();
        args.removeFirst();
        // --help anywhere, as in `run --help`, asks for the options.
        if (args.isEmpty() || args.first() == QLatin1String("help") ||
            args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-?"))) {
            std::fputs(qPrintable(usageText()), stdout);
            return args.isEmpty() ? 2 : 0;
        }
        const BenchOptions o = parseOptions(args);
        if (o.command == QLatin1String("seed")) return seedCommand(o);
        if (o.command == QLatin1String("export")) return exportCommand(o);
        if (o.command == QLatin1String("run")) return runCommand(o, app.applicationFilePath());
        if (o.command == QLatin1String(MemoryProbeCommand)) return memoryProbeCommand(o);
        if (o.command == QLatin1String(OpenWindowCommand)) return openWindowCommand(o);
        if (o.command == QLatin1String(startbench::FloorWindowCommand))
            return startbench::floorWindowCommand();
        throw AppError(QStringLiteral("unknown command %1\n\n%2").arg(o.command, usageText()));
    } catch (const AppError &e) {
        std::fprintf(stderr, "tamsaron-bench: %s\n", e.what());
        return 1;
    }
}
