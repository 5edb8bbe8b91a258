/*
 * Checks the texts Qt supplies by itself, in message boxes, the print preview, edit context menus
 * and the file dialog, against the expected Thai wording. initTestCase installs the translation
 * once for the whole application, and the tests after it build widgets and read their captions.
 * The save dialog test is the only one that runs modal windows; it drives them with timers queued
 * before the dialog's event loop starts.
 */
#include "Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The texts of a menu's entries without their shortcuts.
QStringList entries(QMenu *menu)
{
    // Qt puts the shortcut after a tab, so of "เลิกทำ\tCtrl+Z" only the part before the tab is
    // kept.
    QStringList out;
    for (const QAction *a : menu->actions()) {
        if (!a->isSeparator()) out << a->text().section(QLatin1Char('\t'), 0, 0);
    }
    return out;
}

} // namespace

// Qt's own widgets speak Thai, whatever the system's locale (the tests run in C).
class TestTranslation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Has to come before the widgets, which look up their captions as they are built.
    void initTestCase() { QVERIFY(Translation::installQtThai()); }

    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "ใช่";
        QTest::newRow("no") << int(QMessageBox::No) << "ไม่ใช่";
        QTest::newRow("ok") << int(QMessageBox::Ok) << "ตกลง";
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "ยกเลิก";
    }
    void messageBoxButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        // The box is never shown; its button already has its caption once the box is built.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Tamsaron"), QStringLiteral("ยืนยันการบันทึก"),
                        QMessageBox::StandardButton(button));
        QVERIFY(box.button(QMessageBox::StandardButton(button)));
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
    }

    // Where Windows has no printer, the preview's print button saves a PDF under Qt's title.
    void printPreviewTitles()
    {
        // translate() returns the English source text when it finds no translation, so a missing
        // entry fails the comparison.
        QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", "Export to PDF"),
                 QStringLiteral("บันทึกเป็น PDF"));
    }

    void contextMenus()
    {
        QLineEdit line(QStringLiteral("ข้อความ"));
        // The caller owns the menu that createStandardContextMenu returns. The unique_ptr deletes
        // it before the widget it works on, which is declared earlier.
        std::unique_ptr<QMenu> lineMenu(line.createStandardContextMenu());
        QCOMPARE(entries(lineMenu.get()),
                 QStringList({"เลิกทำ", "ทำซ้ำ", "ตัด", "คัดลอก", "วาง", "ลบ", "เลือกทั้งหมด"}));
        QPlainTextEdit memo(QStringLiteral("ข้อความ"));
        std::unique_ptr<QMenu> memoMenu(memo.createStandardContextMenu());
        QCOMPARE(entries(memoMenu.get()),
                 QStringList({"เลิกทำ", "ทำซ้ำ", "ตัด", "คัดลอก", "วาง", "ลบ", "เลือกทั้งหมด"}));
    }

    // The save dialog's captions and its question before replacing a file.
    void saveDialogAndItsOverwriteQuestion()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString existing = dir.filePath(QStringLiteral("รายงาน.xls"));
        {
            // The inner scope closes the file, so it is on disk before the dialog looks for it.
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        QFileDialog dialog(nullptr, QStringLiteral("บันทึกเป็น"), dir.path(),
                           QStringLiteral("Excel 2003 file (*.xls)"));
        // Only Qt's own dialog has child widgets to search and uses the installed translation; a
        // native one would be drawn by the system.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(existing);
        QStringList labels;
        QString acceptText;
        QString question;
        QStringList questionButtons;
        // exec() blocks, so the inspection is queued here and runs inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            for (const QLabel *l : dialog.findChildren<QLabel *>())
                labels << l->text();
            auto *box = dialog.findChild<QDialogButtonBox *>();
            QPushButton *accept = box ? box->button(QDialogButtonBox::Save) : nullptr;
            if (!accept && box) accept = box->button(QDialogButtonBox::Open);
            acceptText = accept ? accept->text() : QString();
            // Queued before the click below, because the click opens the overwrite question in its
            // own event loop and returns only once that is answered.
            QTimer::singleShot(0, [&] {
                auto *q = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (q) {
                    question = q->text();
                    for (QAbstractButton *b : q->buttons())
                        questionButtons << b->text();
                    // No keeps the existing file and returns to the save dialog.
                    q->button(QMessageBox::No)->click();
                }
                // Runs whether or not a question appeared, so exec() ends and a missing question
                // fails the comparisons instead of hanging the test.
                dialog.reject();
            });
            if (accept) accept->click();
        });
        dialog.exec();
        QVERIFY2(labels.contains(QStringLiteral("ชื่อแฟ้ม:")), qPrintable(labels.join(QLatin1Char('|'))));
        QVERIFY(labels.contains(QStringLiteral("ชนิดแฟ้ม:")));
        QCOMPARE(acceptText, QStringLiteral("บันทึก"));
        QCOMPARE(question, QStringLiteral("มีแฟ้ม รายงาน.xls อยู่แล้ว\nต้องการแทนที่แฟ้มเดิมหรือไม่?"));
        // Button order differs between platforms, so both lists are sorted before they are
        // compared.
        questionButtons.sort();
        QStringList expected{QStringLiteral("ใช่"), QStringLiteral("ไม่ใช่")};
        expected.sort();
        QCOMPARE(questionButtons, expected);
    }
};

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
