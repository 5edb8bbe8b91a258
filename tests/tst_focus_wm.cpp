// Where the keyboard is after a save and after a message box, as a clerk entering a day's
// receipts by keyboard alone meets it: under a real window manager (openbox on an X server of
// the test command's own, when it could start them; see TAMSARON_TEST_WM_DISPLAY) and offscreen.
// Under the window manager the keys go through the X server (xdotool), to whatever window it
// gives the focus, exactly as a keyboard's would.
#include "Grid.h"
#include "Inputs.h"
#include "LedgerFixture.h"
#include "Money.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace LedgerFixture;

namespace {

bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A key (in xdotool's names: "Return", "Insert", "Delete", "shift+Tab", "space") to the window
// that has the keyboard. Offscreen the key is delivered from the event loop, since the window it
// opens runs a loop of its own.
void press(const QString &key)
{
    if (underWindowManager()) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        return;
    }
    QTimer::singleShot(0, [key] {
        QWidget *target = QApplication::focusWidget();
        if (!target) return; // the keystroke goes nowhere, as it would on the desktop
        static const QHash<QString, QKeyCombination> keys{
            {QStringLiteral("Return"), Qt::Key_Return},
            {QStringLiteral("Insert"), Qt::Key_Insert},
            {QStringLiteral("Delete"), Qt::Key_Delete},
            {QStringLiteral("shift+Tab"), Qt::SHIFT | Qt::Key_Backtab},
            {QStringLiteral("space"), Qt::Key_Space},
        };
        const QKeyCombination k = keys.value(key);
        QTest::keyClick(target, k.key(), k.keyboardModifiers());
    });
}

void typeDigits(const QString &digits)
{
    if (underWindowManager()) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), digits});
        return;
    }
    QTimer::singleShot(0, [digits] {
        if (QWidget *target = QApplication::focusWidget()) QTest::keyClicks(target, digits);
    });
}

// The X window the server gives the keyboard to, or 0.
qulonglong focusedXWindow()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    p.waitForFinished(5000);
    return p.readAllStandardOutput().trimmed().toULongLong();
}

// The modal message box up now with its text starting so, or nullptr.
QMessageBox *boxUp(const QString &text)
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->text().startsWith(text) && box->isActiveWindow() ? box : nullptr;
}

// A clerk's keystrokes, each once the screen shows what it waits for. It is driven from a timer,
// so it goes on inside the loops of the windows it opens. A step not ready in time fails the
// script, which then closes every window it had open.
struct Step
{
    QString what;
    std::function<bool()> ready;
    std::function<void()> act;
};
class KeyScript : public QObject
{
public:
    explicit KeyScript(QWidget *window) : m_window(window)
    {
        connect(&m_timer, &QTimer::timeout, this, &KeyScript::tick);
        m_timer.start(20);
        m_since.start();
    }
    void add(Step step) { m_steps.append(std::move(step)); }
    QString failure;

private:
    void tick()
    {
        if (m_at >= m_steps.size()) {
            m_timer.stop();
            m_window->close();
            return;
        }
        Step &s = m_steps[m_at];
        if (s.ready()) {
            ++m_at;
            m_since.restart();
            if (s.act) s.act();
            return;
        }
        if (m_since.elapsed() < 5000) return;
        failure = QStringLiteral("step %1 (%2) never came").arg(m_at).arg(s.what);
        m_at = m_steps.size();
        while (QWidget *w = QApplication::activeModalWidget()) {
            if (w == m_window) break;
            w->close();
            QCoreApplication::processEvents();
        }
    }

    QWidget *m_window;
    QTimer m_timer;
    QElapsedTimer m_since;
    QList<Step> m_steps;
    qsizetype m_at = 0;
};

} // namespace

class TestFocusWm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!underWindowManager())
            qInfo("no X server with a window manager for this run (TAMSARON_TEST_WM_DISPLAY unset): "
                  "the keys go to the focused widget offscreen");
    }
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("สญ.001/2566"), QStringLiteral("ก่อสร้างอาคารเรียน"));
    }
    void cleanup() { m_module.reset(); }

    // Twenty receipts by keyboard alone, each Insert, the amount, then Enter (save), Enter
    // ("ใช่") and Enter ("ตกลง"): after each the ledger has the keyboard, on the saved row, so
    // the next Insert works without a click.
    void receiptsByKeyboardAlone()
    {
        TReceiveForm ledger(*m_module);
        ledger.receive_project_id = m_project;
        ledger.openProjectHeader();
        QWidget *rows = ledger.grid()->view();
        auto ledgerHasKeys = [&] {
            if (!ledger.isActiveWindow() || QApplication::focusWidget() != rows) return false;
            return !underWindowManager() || focusedXWindow() == ledger.winId();
        };
        QStringList focusedAmounts;
        KeyScript script(&ledger);
        script.add({QStringLiteral("the ledger"), ledgerHasKeys, nullptr});
        for (int i = 1; i <= 20; ++i) {
            script.add({QStringLiteral("the ledger before receipt %1").arg(i), ledgerHasKeys,
                        [] { press(QStringLiteral("Insert")); }});
            script.add({QStringLiteral("receipt %1's dialog").arg(i),
                        [] {
                            auto *d = qobject_cast<TReceiveEditForm *>(QApplication::activeModalWidget());
                            return d && d->isActiveWindow() &&
                                   QApplication::focusWidget() == static_cast<QWidget *>(d->SPReceiveMoney);
                        },
                        [i] {
                            typeDigits(QString::number(100 + i));
                            press(QStringLiteral("Return"));
                        }});
            script.add({QStringLiteral("receipt %1's confirmation").arg(i),
                        [] { return boxUp(QStringLiteral("ยืนยันการบันทึก")) != nullptr; },
                        [] { press(QStringLiteral("Return")); }});
            script.add({QStringLiteral("receipt %1's success message").arg(i),
                        [] { return boxUp(QStringLiteral("บันทึกสำเร็จ")) != nullptr; },
                        [] { press(QStringLiteral("Return")); }});
            script.add({QStringLiteral("the ledger after receipt %1").arg(i), ledgerHasKeys, [&] {
                            const int row = ledger.grid()->focusedRow();
                            focusedAmounts << ledger.dataset()
                                                  ->value(row, ledger.dataset()->indexOf("receive_value"))
                                                  .value<Money>()
                                                  .toDecimalString();
                        }});
        }
        ledger.exec();
        QCOMPARE(script.failure, QString());
        QStringList expected;
        for (int i = 1; i <= 20; ++i)
            expected << Money::fromBaht(100 + i).toDecimalString();
        QCOMPARE(focusedAmounts, expected);
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from receive").toInt(), 20);
    }

    // A delete by keyboard: Delete, then "ใช่" (Shift+Tab from the default "ไม่ใช่", Space),
    // then Enter on "ลบสำเร็จ": the rows have the keyboard again, so the next Delete asks again.
    void deleteByKeyboardAlone()
    {
        for (int i = 0; i < 3; ++i)
            addReceipt(m_db, m_project, QDate::currentDate(), QStringLiteral("10"));
        TReceiveForm ledger(*m_module);
        ledger.receive_project_id = m_project;
        ledger.openProjectHeader();
        QWidget *rows = ledger.grid()->view();
        auto ledgerHasKeys = [&] {
            if (!ledger.isActiveWindow() || QApplication::focusWidget() != rows) return false;
            return ledger.grid()->focusedRow() >= 0 &&
                   (!underWindowManager() || focusedXWindow() == ledger.winId());
        };
        KeyScript script(&ledger);
        for (int i = 0; i < 2; ++i) {
            script.add({QStringLiteral("the ledger before delete %1").arg(i), ledgerHasKeys,
                        [] { press(QStringLiteral("Delete")); }});
            script.add({QStringLiteral("delete %1's question").arg(i),
                        [] { return boxUp(QStringLiteral("ยืนยันการลบ")) != nullptr; },
                        [] {
                            press(QStringLiteral("shift+Tab"));
                            press(QStringLiteral("space"));
                        }});
            script.add({QStringLiteral("delete %1's message").arg(i),
                        [] { return boxUp(QStringLiteral("ลบสำเร็จ")) != nullptr; },
                        [] { press(QStringLiteral("Return")); }});
        }
        script.add({QStringLiteral("the ledger after the deletes"), ledgerHasKeys, nullptr});
        ledger.exec();
        QCOMPARE(script.failure, QString());
        QCOMPARE(TestDb::scalar(m_db, "select count(*) from receive").toInt(), 1);
    }

private:
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;
};

// Under the test command's window manager the program runs on its X server; elsewhere offscreen.
int main(int argc, char **argv)
{
    const QByteArray display = qgetenv("TAMSARON_TEST_WM_DISPLAY");
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestFocusWm test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_focus_wm.moc"
