#include "FirstPaint.h"

#include "Dataset.h"
#include "Grid.h"
#include "ListFormBase.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// Sees the paints of the watched windows. A window's first picture is drawn in one pass of
// paint events, then put on the screen: the zero timer runs once that pass is over.
class Watcher : public QObject
{
public:
    Watcher(QWidget *first, QString name, std::function<void()> openProjects)
        : QObject(qApp), m_window(first), m_name(std::move(name)), m_openProjects(std::move(openProjects))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType()) return false;
        QWidget *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && m_openProjects && !m_list) {
            // The project list opened from the launcher: its rows are in once it has been read
            // and is no longer reading (a long read is shown in steps).
            if (auto *list = qobject_cast<TListForm *>(w)) {
                m_list = list;
                connect(list->dataset(), &Dataset::wasReset, this, [this] { m_listRead = true; });
            }
        }
        if (event->type() != QEvent::Paint || m_queued) return false;
        const bool launcherDrawn = !m_launcherDone && w->window() == m_window;
        const bool listDrawn = m_list && m_listRead && !m_list->isReading() && w->window() == m_list;
        if (launcherDrawn || listDrawn) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] { drawn(); });
        }
        return false;
    }

private:
    void drawn()
    {
        m_queued = false;
        if (!m_launcherDone) {
            m_launcherDone = true;
            say(QStringLiteral("painted %1").arg(m_name));
            if (m_openProjects) {
                QTimer::singleShot(0, qApp, m_openProjects);
                return;
            }
        } else {
            say(QStringLiteral("painted projects %1").arg(m_list->grid()->shownRowCount()));
        }
        qApp->removeEventFilter(this);
        // Every event loop ends, the project list's too.
        QCoreApplication::exit(0);
    }

    static void say(const QString &line)
    {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    }

    QWidget *m_window;
    QString m_name;
    std::function<void()> m_openProjects;
    TListForm *m_list = nullptr;
    bool m_listRead = false;
    bool m_launcherDone = false;
    bool m_queued = false;
};

} // namespace

namespace FirstPaint {

QString asked()
{
    return qEnvironmentVariable("TAMSARON_FIRST_PAINT");
}

void watchLauncher(QWidget *launcher, std::function<void()> openProjects)
{
    const QString what = asked();
    if (what == QLatin1String("launcher"))
        new Watcher(launcher, what, {});
    else if (what == QLatin1String("projects"))
        new Watcher(launcher, QStringLiteral("launcher"), std::move(openProjects));
}

void reportWindow(QWidget *window, const QString &name)
{
    new Watcher(window, name, {});
}

} // namespace FirstPaint
