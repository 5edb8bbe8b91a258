// Every window's layout holds with a larger font than Windows' own: no caption cut, no input
// too small for its text, no two controls over each other. Run at QT_SCALE_FACTOR 1, 1.25 and
// 1.5 (one CTest case each), with "Tahoma" and "Segoe UI" stood in for by Umpush, the tallest
// and widest of the TLWG Thai fonts (22 pixels a line at 11 pixels, against Tahoma's 13).
#include "AboutU.h"
#include "CategoryEditU.h"
#include "CategoryU.h"
#include "ConnectionDialog.h"
#include "DateSearchU.h"
#include "FakeCredentialStore.h"
#include "FindProjectU.h"
#include "LedgerDriver.h"
#include "LedgerFixture.h"
#include "Looks.h"
#include "MainU.h"
#include "ModalDriver.h"
#include "PaymentEditU.h"
#include "PaymentU.h"
#include "ProjectChartU.h"
#include "ProjectEditU.h"
#include "ProjectU.h"
#include "ReceiveEditU.h"
#include "ReceiveU.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace LedgerDriver;
using namespace LedgerFixture;

namespace {

// Serves as substitute, application font and expected result alike. It must be installed where the
// test runs, or the comparison in initTestCase() fails.
const QString kLargeThaiFont = QStringLiteral("Umpush");

// Tells whether a widget is an inner part of a list, calendar, spin box or combo box, such as the
// line edit inside a spin box. The walk starts at the parent, so the spin box or combo box itself
// still gets measured and only its inner parts are skipped.
bool insideView(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QCalendarWidget *>(p) ||
            qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p))
            return true;
    }
    return false;
}

// Identifies a widget in a fault message by class, object name and up to 30 characters of its
// text. Widgets other than labels, buttons and line edits show empty quotes.
QString nameOf(const QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<const QLabel *>(w)) text = l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) text = b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w)) text = e->text();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(30));
}

// What does not fit in the window as it is shown.
QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // isVisibleTo() passes over pages and controls hidden within the window. The window()
        // comparison leaves out children that are windows of their own, since their positions say
        // nothing about this layout.
        if (!w->isVisibleTo(window) || insideView(w) || w->window() != window) continue;
        const QSize size = w->size();
        if (auto *l = qobject_cast<QLabel *>(w)) {
            // Labels that are empty or show a picture are skipped altogether, so they take no part
            // in the overlap check either.
            if (l->text().isEmpty() || l->pixmap().isNull() == false) continue;
            const QRect room = l->contentsRect();
            // A wrapped label can trade width for height, so only its height is really tested:
            // text that wraps to two lines of 22 pixels needs 44 and is reported in a label 22
            // high. An unwrapped label must meet its minimum size hint both ways.
            const QSize need =
                l->wordWrap() ? QSize(room.width(), l->heightForWidth(size.width())) : l->minimumSizeHint();
            if (need.width() > size.width() || need.height() > size.height())
                faults << QStringLiteral("caption cut: %1 needs %2x%3, has %4x%5")
                              .arg(nameOf(w))
                              .arg(need.width())
                              .arg(need.height())
                              .arg(size.width())
                              .arg(size.height());
            controls << w;
        } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                   qobject_cast<QComboBox *>(w)) {
            // Only the height counts here, because text wider than an editable box can still be
            // reached by moving the cursor.
            const int need = w->minimumSizeHint().height();
            if (need > size.height())
                faults << QStringLiteral("input clipped: %1 needs %2 high, has %3")
                              .arg(nameOf(w))
                              .arg(need)
                              .arg(size.height());
            // A read-only box shows a value that cannot be scrolled by typing: it must fit whole.
            if (auto *e = qobject_cast<QLineEdit *>(w); e && e->isReadOnly() && !e->text().isEmpty()) {
                const QMargins m = e->textMargins();
                // The room is the width less the text margins and a further 8 pixels. A box 200
                // wide without text margins has 192, so a value 192 wide passes and one of 193 is
                // reported.
                const int room = e->width() - m.left() - m.right() - 8;
                const int text = e->fontMetrics().horizontalAdvance(e->text());
                if (text > room)
                    faults << QStringLiteral("value cut: %1 needs %2 wide, has %3")
                                  .arg(nameOf(w))
                                  .arg(text)
                                  .arg(room);
            }
            controls << w;
        } else if (qobject_cast<QPlainTextEdit *>(w)) {
            // A memo scrolls, so it need only show one whole line between its top and bottom
            // frame: with a 22-pixel line and a 1-pixel frame, 24 pixels.
            const int line =
                w->fontMetrics().lineSpacing() + 2 * qobject_cast<QPlainTextEdit *>(w)->frameWidth();
            if (line > size.height())
                faults << QStringLiteral("memo clipped: %1 has %2 for a line of %3")
                              .arg(nameOf(w))
                              .arg(size.height())
                              .arg(line);
            controls << w;
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Other kinds of button are not measured, but they still join the overlap check below.
            // A button without text has no caption to cut and is exempt from the size test.
            if (qobject_cast<QPushButton *>(b) || qobject_cast<QCheckBox *>(b) ||
                qobject_cast<QToolButton *>(b)) {
                const QSize need = b->minimumSizeHint();
                if (!b->text().isEmpty() && (need.width() > size.width() || need.height() > size.height()))
                    faults << QStringLiteral("button cut: %1 needs %2x%3, has %4x%5")
                                  .arg(nameOf(w))
                                  .arg(need.width())
                                  .arg(need.height())
                                  .arg(size.width())
                                  .arg(size.height());
            }
            controls << w;
        }
    }
    // Compares each pair once. Positions are mapped to the window because controls under different
    // parents have different origins. Touching edges are no overlap: a control at x 0 and 10 wide
    // covers 0 to 9, clear of a neighbour starting at 10. A control inside another is expected to
    // share its area and is left out. Grids and plain containers never enter the list.
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a(controls[i]->mapTo(window, QPoint(0, 0)), controls[i]->size());
        for (int j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) continue;
            const QRect b(controls[j]->mapTo(window, QPoint(0, 0)), controls[j]->size());
            if (a.intersects(b))
                faults << QStringLiteral("overlap: %1 and %2").arg(nameOf(controls[i]), nameOf(controls[j]));
        }
    }
    return faults;
}

// Shows a window as the program does and checks it.
void check(QWidget &w, const QString &what)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Lets pending layout events run first, so that the sizes measured are the settled ones.
    QApplication::processEvents();
    const QStringList faults = layoutFaults(&w);
    // A failure returns from check() alone, not from the calling test, so the caller goes on to
    // its next window and one run can report several.
    QVERIFY2(faults.isEmpty(),
             qPrintable(what + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
}

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around every test, so the fonts are
// shared while the database and data module are made anew each time.
class TestLayout : public QObject
{
    Q_OBJECT

    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    qint32 m_project = 0;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt turns to a substitute only when the named family is not installed. The comparison
        // below therefore stops the run where a real Tahoma is present, instead of measuring with
        // the smaller font.
        for (const char *family : {"Tahoma", "Segoe UI"})
            QFont::insertSubstitution(QString::fromLatin1(family), kLargeThaiFont);
        // Covers the widgets that name no family of their own and take the application font.
        QFont app = QApplication::font();
        app.setFamily(kLargeThaiFont);
        QApplication::setFont(app);
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Tahoma"))).family(), kLargeThaiFont);
        qInfo("scale factor %s", qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"))));
    }

    void init()
    {
        // The order matters: the module is configured for the new database, and the receipt and
        // payment need the id that addProject() returns. The long name and large amounts give the
        // windows wide values to fit.
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        m_project = addProject(m_db, QStringLiteral("สญ.001/2566-ก"),
                               QStringLiteral("อาคารเรียน 3 ชั้น โรงเรียนบ้านหนองบัว"));
        addReceipt(m_db, m_project, QDate::currentDate(), QStringLiteral("1234567.50"));
        addPayment(m_db, m_project, QDate::currentDate(), QStringLiteral("98765.25"));
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าวัสดุก่อสร้าง')"));
    }
    void cleanup() { m_module.reset(); }

    // A family without Thai letters gives way to one with both Thai and Latin letters.
    void familyWithThai()
    {
        const QString f = Looks::familyWithThai(QStringLiteral("No Such Family"));
        QVERIFY(QFontDatabase::writingSystems(f).contains(QFontDatabase::Thai));
        QVERIFY(QFontDatabase::writingSystems(f).contains(QFontDatabase::Latin));
        // A family that already has Thai letters must come back unchanged.
        QCOMPARE(Looks::familyWithThai(QStringLiteral("Loma")), QStringLiteral("Loma"));
    }

    void launcherAndShell()
    {
        TMainForm main;
        check(main, QStringLiteral("launcher"));
        // Declared before the dialog that is given it, so it is destroyed after it.
        FakeCredentialStore store;
        ConnectionDialog connection(ConnectionConfig{}, store);
        check(connection, QStringLiteral("connection dialog"));
        TAboutForm about;
        check(about, QStringLiteral("about dialog"));
    }

    void lists()
    {
        TProjectForm projects(*m_module);
        check(projects, QStringLiteral("project list"));
        TCategoryForm categories(*m_module);
        check(categories, QStringLiteral("category list"));
        TFindProjectForm chooser(*m_module);
        check(chooser, QStringLiteral("project chooser"));
        TDateSearchForm range(*m_module);
        check(range, QStringLiteral("date range dialog"));
        // Filled by hand with the id of the project from init(); the name here is a shorter form
        // of the stored one.
        ProjectChartHeader header;
        header.id = m_project;
        header.code = QStringLiteral("สญ.001/2566-ก");
        header.name = QStringLiteral("อาคารเรียน 3 ชั้น");
        TProjectChartForm chart(*m_module, header);
        check(chart, QStringLiteral("project chart"));
    }

    void editDialogs()
    {
        TProjectEditForm project(*m_module);
        // The record is loaded before the window is measured, so its values count too. A failure
        // here ends the test rather than checking an unfilled dialog.
        QVERIFY(project.openExisting(m_project));
        check(project, QStringLiteral("project dialog"));
        TCategoryEditForm category(*m_module);
        QVERIFY(category.openNew());
        check(category, QStringLiteral("category dialog"));
    }

    void ledgers()
    {
        // Each ledger is checked first, then the edit dialog opened from it. Because a failed
        // check() returns only to the lambda, d.reject() still runs and the dialog is dismissed
        // either way.
        inLedger<TReceiveForm>(*m_module, &TReceiveForm::receive_project_id, m_project, [](TReceiveForm &f) {
            check(f, QStringLiteral("receipt ledger"));
            viaDialog<TReceiveEditForm>(f, true, [](TReceiveEditForm &d) {
                check(d, QStringLiteral("receipt dialog"));
                d.reject();
            });
        });
        inLedger<TPaymentForm>(*m_module, &TPaymentForm::payment_project_id, m_project, [](TPaymentForm &f) {
            check(f, QStringLiteral("payment ledger"));
            viaDialog<TPaymentEditForm>(f, true, [](TPaymentEditForm &d) {
                check(d, QStringLiteral("payment dialog"));
                d.reject();
            });
        });
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
