/*
 * Exercises the main window, its tiles and corner buttons, the about dialog, the style sheets and
 * the drawn pictures through Qt Test. A slot ending in _data fills a table, and the slot named
 * without that ending then runs once per row. Forms and parent widgets live on the stack of the
 * slot that uses them, so no window carries over to the next case. The two login tests put a
 * TDataModule1 on a fresh database, which the form reaches while it is first shown. Keyboard tests
 * first make their window active, because key focus depends on it.
 */
#include "AboutU.h"
#include "Icons.h"
#include "Looks.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"
#include "TestDb.h"
#include "core/DBModule.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Searches the form's whole object tree by object name. The result is null when no tile matches,
// and callers use it unchecked, so the names passed in must be those the launcher gives.
TileButton *tile(TMainForm &form, const char *name)
{
    return form.findChild<TileButton *>(QLatin1String(name));
}

// The ids the server gives this session; a new id means the connection was opened again.
qint64 sessionId()
{
    // Reads through the global, so a TDataModule1 must be alive; formShowLogsInOnce() first checks
    // that the global is its own module.
    return TestDb::sessionId(*DataModule1->UniConnection1);
}

// Stops at the first pixel that is not fully transparent. Colour does not count: opaque white is
// ink too. A null pixmap gives a 0 x 0 image, the loops never run and the answer is false.
bool hasInk(const QPixmap &pm)
{
    const QImage img = pm.toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) return true;
    return false;
}

} // namespace

class TestMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void window()
    {
        TMainForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("ระบบงาน Tamsaron"));
        QCOMPARE(form.objectName(), QStringLiteral("MainForm"));
        // Read before any show(), so this is the size the form sets itself, untouched by a window
        // manager.
        QCOMPARE(form.size(), QSize(1137, 763));
        QCOMPARE(form.centralWidget(), form.launcher());
        QCOMPARE(form.launcher()->titleLabel()->text(), QStringLiteral("Tamsaron"));
        // The property holds a list of names, and further entries beside this one are accepted.
        QVERIFY(form.launcher()->property("look").toStringList().contains(QStringLiteral("Darkroom")));
    }

    // The group and place columns are indexes into the launcher's groups(): payments at 2, 0 and
    // categories at 2, 1 are the first and second tile of the third group.
    void tiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("large");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("centred");
        QTest::newRow("projects") << "BtnProject"
                                  << "ข้อมูลโครงการ" << 0 << 0 << true << QColor(0xFFD700) << true;
        QTest::newRow("receipts") << "BtnReceive"
                                  << "รับเงิน" << 1 << 0 << true << QColor(0x66CDAA) << false;
        QTest::newRow("payments") << "BtnPayment"
                                  << "จ่ายเงิน" << 2 << 0 << true << QColor(0xFA8072) << false;
        QTest::newRow("categories") << "MnCategory"
                                    << "หมวดหมู่" << 2 << 1 << false << TileLauncher::defaultTileColor()
                                    << false;
    }
    void tiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, group);
        QFETCH(int, place);
        QFETCH(bool, large);
        QFETCH(QColor, color);
        QFETCH(bool, centred);

        TMainForm form;
        const auto groups = form.launcher()->groups();
        // Must come before the sums below: a failed QCOMPARE leaves the slot, so groups[2] is
        // never read from a shorter list.
        QCOMPARE(groups.size(), 3);
        // One, one and two tiles make 4, the number of rows in the table, so a tile added to the
        // launcher fails here until it gets a row.
        QCOMPARE(groups[0].size() + groups[1].size() + groups[2].size(), 4);
        // value() gives an empty list or a null pointer for an index out of range, which the next
        // check turns into a plain failure.
        TileButton *t = groups.value(group).value(place);
        QVERIFY(t);
        QCOMPARE(t->objectName(), name);
        QCOMPARE(t->text(), text);
        QCOMPARE(t->accessibleName(), text);
        // what a screen reader is told: a push button by the tile's text
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(t);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Button);
        QCOMPARE(a->text(QAccessible::Name), text);
        // The null test comes first because an accessible object may offer no action interface at
        // all.
        QVERIFY(a->actionInterface() &&
                a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Compares two booleans: a row with large false accepts any size other than ExtraLarge.
        QCOMPARE(t->tileSize() == TileButton::Size::ExtraLarge, large);
        QCOMPARE(t->color(), color);
        QCOMPARE(t->textCentred(), centred);
        QCOMPARE(t->font().family(), QStringLiteral("Segoe UI"));
        QVERIFY(t->font().bold());
        // pixelSize() is -1 for a font set in points, so this also requires the size to be set in
        // pixels.
        QCOMPARE(t->font().pixelSize(), large ? 20 : 13);
        QVERIFY(t->focusPolicy() & Qt::TabFocus);
        QVERIFY(!t->icon().isNull());
    }

    // The tiles stand side by side group after group, never overlap and stay inside the window,
    // whatever its size.
    void layout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(1137, 763);
        QTest::newRow("maximised") << QSize(1600, 1000);
        QTest::newRow("small") << QSize(760, 480);
    }
    void layout()
    {
        QFETCH(QSize, size);
        TMainForm form;
        form.resize(size);
        form.show();
        // Geometry is read only after the window is exposed, when the layout has been applied for
        // the requested size.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = form.launcher()->rect();
        QList<QRect> rects;
        // Starts at -1 so that a first tile at x = 0 still passes the strict comparison.
        int previousRight = -1;
        for (const auto &group : form.launcher()->groups()) {
            // Collects the furthest right edge of the group and becomes the limit only once the
            // group is done, so tiles of one group may stand above each other while the next group
            // must start beyond them all. QRect::right() is left + width - 1: a tile at 0 with
            // width 140 ends at 139, and a neighbour at 140 passes.
            int right = -1;
            for (TileButton *t : group) {
                const QRect r = t->geometry();
                QVERIFY2(area.contains(r), qPrintable(t->objectName()));
                QVERIFY2(r.left() > previousRight, qPrintable(t->objectName()));
                // The list keeps the tiles of earlier groups too, so each tile is compared with
                // all those before it.
                for (const QRect &other : rects)
                    QVERIFY2(!other.intersects(r), qPrintable(t->objectName()));
                rects.append(r);
                right = std::max(right, r.right());
            }
            previousRight = right;
        }
        // the large tiles are squares twice as high as the regular one, near enough
        const QRect big = tile(form, "BtnPayment")->geometry();
        const QRect small = tile(form, "MnCategory")->geometry();
        QCOMPARE(big.width(), big.height());
        // A lower bound with 20 pixels of slack: for a regular tile 70 high, the large one must be
        // higher than 120.
        QVERIFY(big.height() > 2 * small.height() - 20);
        QVERIFY(!form.launcher()->titleLabel()->geometry().intersects(big));
    }

    void focusChain()
    {
        TMainForm form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        tile(form, "BtnProject")->setFocus();
        // Focus may arrive a little after setFocus(), so this polls; the key presses below rely on
        // the start being right.
        QTRY_COMPARE(QApplication::focusWidget(), tile(form, "BtnProject"));
        // the buttons in its corner come after the tiles
        const char *order[] = {"BtnReceive", "BtnPayment",    "MnCategory", "BtnBackup", "BtnRestore",
                               "BtnCompany", "BtnConnection", "BtnAbout",   "BtnProject"};
        // Each key goes to the widget that has focus at that moment, so every step starts where
        // the last one ended. The ninth name is the starting tile again, which proves that the
        // chain closes after nine widgets with no extra stop.
        for (const char *name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(name));
        }
        // From the first tile, going backwards must wrap to the last corner button and then follow
        // the same order in reverse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnAbout"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnConnection"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnCompany"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnRestore"));
    }

    // The corner button answers Enter as the tiles do.
    void cornerButtonAnswersEnter()
    {
        TMainForm form;
        auto *corner = form.findChild<QPushButton *>(QStringLiteral("BtnConnection"));
        QVERIFY(corner);
        // The click would open the connection dialog; the signal is what counts.
        QObject::disconnect(corner, nullptr, &form, nullptr);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        corner->setFocus();
        // Connected after the disconnect above, which in any case removes only the connections
        // leading to the form.
        QSignalSpy spy(corner, &QAbstractButton::clicked);
        // Return and the keypad's Enter are different key codes, so each is sent once and two
        // clicks are expected. A QPushButton outside a dialog does not by default take either as a
        // click.
        QTest::keyClick(corner, Qt::Key_Return);
        QTest::keyClick(corner, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(spy.count(), 2);
    }

    // "เกี่ยวกับโปรแกรม" from the launcher: the version, the build date as dates are shown, and
    // the licence of the program and of each library it ships, each readable in full.
    void aboutDialog()
    {
        TMainForm form;
        form.show();
        QString title, version;
        QStringList names;
        QHash<QString, QString> texts;
        QString shownFirst;
        // Has to be set up before the click below, which does not return until the modal dialog
        // has closed. The values are copied into locals so that they can be checked after that.
        const ModalStep step = whenModal<TAboutForm>([&](TAboutForm &d) {
            title = d.windowTitle();
            version = d.LblVersion->text();
            names = d.noticeNames();
            for (const QString &n : names)
                texts[n] = d.noticeText(n);
            // No entry has been picked in the list, so this is the text the dialog opens with; it
            // is compared with the first notice at the end.
            shownFirst = d.MemLicense->toPlainText();
            // Ends the modal loop; without it the click that opened the dialog would not return.
            QTest::mouseClick(d.BtnClose, Qt::LeftButton);
        });
        form.findChild<QPushButton *>(QStringLiteral("BtnAbout"))->click();
        // Tells a dialog that never opened apart from one with wrong contents.
        QVERIFY(step.ran());
        QCOMPARE(title, QStringLiteral("เกี่ยวกับโปรแกรม"));
        // The macro is a string literal joined to its neighbours. The space after it keeps a
        // longer number from matching: 1.2 does not accept 1.20.
        QVERIFY2(version.startsWith(QStringLiteral("รุ่น " TAMSARON_TEST_VERSION " ")), qPrintable(version));
        QVERIFY2(version.contains(QRegularExpression(QStringLiteral("สร้างเมื่อ \\d{2}/\\d{2}/\\d{4}$"))),
                 qPrintable(version));
        // Fixes the first four names and their order; more may follow.
        QCOMPARE(names.mid(0, 4), (QStringList{"Tamsaron", "Qt", "MariaDB-Connector-C", "MinGW-runtime"}));
        QVERIFY(texts["Tamsaron"].contains(QStringLiteral("Tamsaron developers")));
        QVERIFY(texts["Qt"].contains(QStringLiteral("GNU Lesser General Public License version 3")));
        QVERIFY(texts["MariaDB-Connector-C"].contains(QStringLiteral("version 2.1")));
        QVERIFY(texts["MinGW-runtime"].contains(QStringLiteral("GCC Runtime Library Exception")));
        QCOMPARE(shownFirst, texts["Tamsaron"]);
    }

    // The clicks column is the expected count: a letter, or Return held with Ctrl, must leave the
    // tile alone.
    void keyActivates_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
        QTest::newRow("ctrl return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }
    // On a tile of its own: the launcher's tiles open modal windows.
    void keyActivates()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        // Owns both tiles, which are its children and are deleted with it.
        QWidget top;
        auto *t = new TileButton(QStringLiteral("BtnTest"), QStringLiteral("ทดสอบ"),
                                 TileButton::Size::Regular, Qt::darkCyan, Icon::Projects, &top);
        // Gives focus somewhere else to go, so the last check can show that no key moved it away
        // from the first tile.
        auto *other = new TileButton(QStringLiteral("BtnOther"), QStringLiteral("อื่น"),
                                     TileButton::Size::Regular, Qt::darkCyan, Icon::Receipts, &top);
        other->move(150, 0);
        top.show();
        QApplication::setActiveWindow(&top);
        QVERIFY(QTest::qWaitForWindowActive(&top));
        t->setFocus();
        QTRY_VERIFY(t->hasFocus());
        QSignalSpy spy(t, &QAbstractButton::clicked);
        QTest::keyClick(t, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(spy.count(), clicks);
        QVERIFY(t->hasFocus());
    }

    // Arrow keys walk the tiles like Tab.
    void arrowKeysMoveFocus()
    {
        QWidget top;
        auto *a = new TileButton(QStringLiteral("A"), QStringLiteral("ก"), TileButton::Size::Regular,
                                 Qt::darkCyan, Icon::Projects, &top);
        auto *b = new TileButton(QStringLiteral("B"), QStringLiteral("ข"), TileButton::Size::Regular,
                                 Qt::darkCyan, Icon::Receipts, &top);
        // Sets the second tile to the right of the first, which stays at 0, 0; Right and Left need
        // that offset to have a neighbour to go to.
        b->move(150, 0);
        top.show();
        QApplication::setActiveWindow(&top);
        QVERIFY(QTest::qWaitForWindowActive(&top));
        a->setFocus();
        QTRY_VERIFY(a->hasFocus());
        QTest::keyClick(a, Qt::Key_Right);
        QVERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Left);
        QVERIFY(a->hasFocus());
    }

    // The first show logs in once; later shows (after the window was hidden) do not again.
    void formShowLogsInOnce()
    {
        // Declared before the form, so it is destroyed after it and outlives any use the form
        // makes of the connection.
        TDataModule1 module(TestDb::rootConfig(TestDb::freshDatabase()));
        QCOMPARE(DataModule1, &module);
        Msg::Recorder messages;
        TMainForm form;
        // Closed first, so an open connection after show() can only come from the login made by
        // showing the form.
        module.UniConnection1->close();
        form.show();
        QVERIFY(module.UniConnection1->isOpen());
        const qint64 first = sessionId();

        // Closed again so that a second login would be visible: the connection has to be still
        // closed after the form is hidden and shown.
        module.UniConnection1->close();
        form.hide();
        form.show();
        QVERIFY(!module.UniConnection1->isOpen());
        QVERIFY(messages.shown().isEmpty());
        QVERIFY(first > 0);
    }

    // A failing login at first show says nothing and the launcher still opens.
    void formShowIgnoresFailedLogin()
    {
        TDataModule1 module(TestDb::rootConfig(TestDb::freshDatabase()));
        Msg::Recorder messages;
        // Only the stored settings change here; closing the connection next forces the first show
        // to log in with them.
        module.configured.password = QStringLiteral("not the password");
        module.UniConnection1->close();
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!module.UniConnection1->isOpen());
        QVERIFY(form.isVisible());
        QVERIFY(messages.shown().isEmpty());
    }

    void looks_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"Darkroom", "Black", "Office2010Black", "Office2013LightGray",
                              "VisualStudio2013Light", "Metropolis", "Blue"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void looks()
    {
        QFETCH(QString, name);
        QVERIFY(Looks::names().contains(name));
        QVERIFY(!Looks::styleSheet(name).isEmpty());
        // Qt only warns about a sheet it cannot parse; here that fails the test.
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("style ?sheet"), QRegularExpression::CaseInsensitiveOption));
        QWidget w;
        auto *label = new QLabel(QStringLiteral("ชื่อโครงการ"), &w);
        // Applied to the parent, whose sheet also reaches the label inside it.
        Looks::apply(&w, name);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The picture is thrown away. Rendering the label makes Qt use the sheet, so a parse
        // warning turns up while the test is still watching for it.
        label->grab();
    }

    void unknownLook()
    {
        QVERIFY(Looks::styleSheet(QStringLiteral("NoSuchLook")).isEmpty());
        QVERIFY(Looks::styleSheet(QString()).isEmpty());
        QWidget w;
        Looks::apply(&w, QStringLiteral("NoSuchLook"));
        QVERIFY(w.styleSheet().isEmpty());
        // An invalid variant means the property was never set, so an unknown name leaves no trace
        // on the widget.
        QVERIFY(!w.property("look").isValid());
    }

    void pictures_data()
    {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<int>("side");
        // Rows come from the list of icons itself, so an icon added to it is tested without a
        // change here.
        for (Icon which : Icons::all)
            QTest::addRow("icon %d", int(which)) << Icons::icon(which) << Icons::side(which);
    }
    void pictures()
    {
        QFETCH(QIcon, icon);
        QFETCH(int, side);
        QVERIFY(!icon.isNull());
        for (qreal dpr : {1.0, 2.0}) {
            const QPixmap pm = icon.pixmap(QSize(side, side), dpr);
            // The logical size stays the same while the pixels grow with the ratio: side 16 at
            // ratio 2.0 is 32 x 32 pixels but still reports 16 x 16.
            QCOMPARE(pm.deviceIndependentSize().toSize(), QSize(side, side));
            QCOMPARE(pm.size(), QSize(side, side) * dpr);
            QVERIFY(hasInk(pm));
        }
        QVERIFY(hasInk(icon.pixmap(QSize(side, side), 1.0, QIcon::Disabled)));
        // Drawn for its side and for twice it, not scaled from another size.
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(side, side)));
        QVERIFY(sizes.contains(QSize(2 * side, 2 * side)));
    }

    void picturesByKind()
    {
        QCOMPARE(Icons::side(Icon::Add), 16);
        QCOMPARE(Icons::side(Icon::Chart), 16);
        QCOMPARE(Icons::side(Icon::Category), 16);
        QCOMPARE(Icons::side(Icon::Projects), 64);
        QCOMPARE(Icons::side(Icon::Application), 64);
        // A side that is not provided for gives a null image, not a scaled one, so callers have to
        // check for it.
        QVERIFY(Icons::applicationImage(17).isNull());
    }

    // The image the build writes out for the desktop and the installers is the window's picture.
    void applicationImage_data()
    {
        QTest::addColumn<int>("side");
        for (int side : {16, 48, 256})
            QTest::addRow("%d", side) << side;
    }
    void applicationImage()
    {
        QFETCH(int, side);
        const QImage img = Icons::applicationImage(side);
        QCOMPARE(img.size(), QSize(side, side));
        QVERIFY(hasInk(QPixmap::fromImage(img)));
        // corners stay clear for the rounding; the middle is painted
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        // Alpha 255 asks for a fully opaque centre, at pixel 8, 8 for side 16.
        QCOMPARE(qAlpha(img.pixel(side / 2, side / 2)), 255);
        // Converted to the other image's format because QImage's comparison treats images of
        // different formats as unequal, even when they look the same.
        const QImage drawn = Icons::icon(Icon::Application)
                                 .pixmap(QSize(side, side), 1.0)
                                 .toImage()
                                 .convertToFormat(img.format());
        QCOMPARE(drawn, img);
    }

    void banners()
    {
        for (const QPixmap &pm :
             {Icons::findProjectBanner(QSize(700, 151)), Icons::dateSearchBanner(QSize(500, 125))}) {
            QVERIFY(!pm.isNull());
            QVERIFY(hasInk(pm));
        }
        // Compared in device independent units, so the result does not hang on the pixel ratio the
        // banner was drawn for.
        QCOMPARE(Icons::findProjectBanner(QSize(700, 151)).deviceIndependentSize().toSize(), QSize(700, 151));
    }
};

// Supplies main() with a QApplication, which the widgets and pixmaps need. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
