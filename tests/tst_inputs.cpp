/*
 * Drives the bound input widgets with simulated keys, clicks and pastes, and checks both what they
 * show and what lands in the dataset field behind them. Before each test row a new database, a
 * data module and a dataset with one appended payment row are built, and they are torn down in
 * reverse afterwards. A typical test binds an input to a field of that row, gives it focus in an
 * active window, feeds it text and compares widget and field. Other tests go the opposite way,
 * setting the field and reading the widget. No test posts the payment row, so its values are read
 * back from the dataset.
 */
#include "Dataset.h"
#include "DateText.h"
#include "Inputs.h"
#include "MessageRecorder.h"
#include "TableFacts.h"
#include "TestDb.h"
#include "Typing.h"
#include "core/DBModule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

namespace {

} // namespace

// The inputs over a pending payment row, as the edit dialogs use them.
class TestInputs : public QObject
{
    Q_OBJECT
private:
    // Name of the current test's database. Tests that need extra rows pass it to TestDb::exec,
    // while the inputs work through the module's connection.
    QString m_db;
    std::unique_ptr<TDataModule1> m_module;
    // Works over the connection owned by m_module, so it is declared after it and must be
    // destroyed before it.
    std::unique_ptr<Dataset> m_ds;

    // Lends the module's connection. The pointer is valid until cleanup() resets m_module.
    Connection *connection() const { return m_module->UniConnection1.get(); }

    // Needs m_module to be set, because the dataset is built on its connection. Tests then find a
    // row whose fields they can set without first inserting a payment.
    void openNewPayment()
    {
        m_ds = std::make_unique<Dataset>(connection());
        // The &condition line is given no value here; the tests need the columns of payments, not
        // its stored rows.
        m_ds->setSql(QStringLiteral("select * from payments\n&condition"));
        // As the payment dialog declares them.
        m_ds->setFields(TableFacts::fieldDefs(TableFacts::payments));
        // Opening comes after the field definitions are set, and the append after the opening,
        // since a row can be added only to an open dataset.
        m_ds->openEmpty();
        m_ds->append();
    }

    // Takes a single input or a container. With a container the test must still call setFocus on
    // the child it wants to type into.
    template <class W> void showFocused(W &w)
    {
        w.show();
        w.activateWindow();
        // Focus goes to a widget only while its window is active. Without this wait the focus-in
        // and focus-out handling that several tests rely on might not run.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.setFocus();
    }

private Q_SLOTS:
    // Qt Test calls this before every data row, not once per function, so a row never sees values
    // or inserts left by the row before it. The order matters: the module needs the database, and
    // the dataset needs the module's connection.
    void init()
    {
        m_db = TestDb::freshDatabase();
        m_module = std::make_unique<TDataModule1>(TestDb::rootConfig(m_db));
        openNewPayment();
    }
    void cleanup()
    {
        // A refusal's tip is a window of its own; it must not keep the next test's input inactive.
        QToolTip::hideText();
        // The dataset goes before the module that owns its connection. The widgets are locals of
        // the test functions, so they are already gone when the dataset they were bound to is
        // destroyed.
        m_ds.reset();
        m_module.reset();
    }

    // Units are ten-thousandths of a baht, so 1234567.89 becomes 12345678900. The refusal column
    // holds the message left after the last key, and an empty one means that key was accepted.
    void moneyTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("units"); // null: no amount yet
        QTest::addColumn<QString>("refusal");
        const QString none;
        QTest::newRow("plain") << "1234567.89"
                               << "1234567.89" << QVariant(qint64(12345678900)) << none;
        QTest::newRow("thousands separators") << "1,234.5"
                                              << "1,234.5" << QVariant(qint64(12345000)) << none;
        QTest::newRow("leading minus") << "-250"
                                       << "-250" << QVariant(qint64(-2500000)) << none;
        // A lone minus may stand while typing, since digits can follow, but it is not yet an
        // amount: the value is empty and the field null.
        QTest::newRow("minus alone") << "-"
                                     << "-" << QVariant() << none;
        // Seventeen digits pass although the limit is fourteen, because leading zeros do not count
        // towards it. The text keeps them until the input is left.
        QTest::newRow("leading zeros") << "00000000000000012"
                                       << "00000000000000012" << QVariant(qint64(120000)) << none;
        // Fourteen baht digits and two decimals, the most the input takes: 99,999,999,999,999.99
        // times 10000 is 999999999999999900 units, which still fits a qint64.
        QTest::newRow("largest amount")
            << "99,999,999,999,999.99"
            << "99,999,999,999,999.99" << QVariant(qint64(999999999999999900)) << none;
        // The 5 is dropped and not rounded in: the text stays at 12.34, which is 123400 units.
        QTest::newRow("third decimal refused")
            << "12.345"
            << "12.34" << QVariant(qint64(123400)) << DbMoneyEdit::tooManyDecimalsMessage();
        // The fifteenth digit is dropped and the first fourteen stay, so the amount is
        // 12345678901234 baht.
        QTest::newRow("fifteenth baht digit refused")
            << "123456789012345"
            << "12345678901234" << QVariant(qint64(123456789012340000))
            << DbMoneyEdit::tooManyDigitsMessage();
        QTest::newRow("letters refused")
            << "1a"
            << "1" << QVariant(qint64(10000)) << DbMoneyEdit::notAnAmountMessage();
        QTest::newRow("minus after digits refused")
            << "5-"
            << "5" << QVariant(qint64(50000)) << DbMoneyEdit::notAnAmountMessage();
        // The space is refused, but the zeros after it are accepted and clear the message, so the
        // refusal is empty at the end. In the next row the space is the last key and its message
        // remains.
        QTest::newRow("space refused, digits after it kept")
            << "1 000"
            << "1000" << QVariant(qint64(10000000)) << QString();
        QTest::newRow("trailing space refused")
            << "7 "
            << "7" << QVariant(qint64(70000)) << DbMoneyEdit::notAnAmountMessage();
        QTest::newRow("second point refused")
            << "1.2."
            << "1.2" << QVariant(qint64(12000)) << DbMoneyEdit::notAnAmountMessage();
    }
    // Checks the amount without leaving the input, so the text is still as typed and the field
    // must already follow each key.
    void moneyTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QVariant, units);
        QFETCH(QString, refusal);
        DbMoneyEdit w;
        w.bind(m_ds.get(), QStringLiteral("pay_value"));
        showFocused(w);
        QTest::keyClicks(&w, typed);
        QCOMPARE(w.text(), shown);
        QCOMPARE(w.lastRefusal(), refusal);
        const QVariant field = m_ds->fieldValue(QStringLiteral("pay_value"));
        // No amount must be null in the field and not a zero, as a zero would be a real amount.
        if (units.isNull()) {
            QVERIFY(!w.value());
            QVERIFY(field.isNull());
        } else {
            QVERIFY(w.value());
            QCOMPARE(w.value()->units(), units.toLongLong());
            QCOMPARE(field.value<Money>().units(), units.toLongLong());
        }
    }

    // A paste is taken or refused as a whole. The pasted amount has fifteen baht digits; typed,
    // its first fourteen would stay, but pasted, nothing changes and the earlier 7 remains in text
    // and field.
    void moneyPastedTooLargeIsRefused()
    {
        DbMoneyEdit w;
        w.bind(m_ds.get(), QStringLiteral("pay_value"));
        showFocused(w);
        QTest::keyClicks(&w, QStringLiteral("7"));
        QApplication::clipboard()->setText(QStringLiteral("100,000,000,000,000.00"));
        w.paste();
        QCOMPARE(w.text(), QStringLiteral("7"));
        QCOMPARE(w.lastRefusal(), DbMoneyEdit::tooManyDigitsMessage());
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_value")).value<Money>(), Money::fromBaht(7));
    }

    void moneyFormatsWhenLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("amount") << "1234567.8"
                                << "1,234,567.80";
        QTest::newRow("negative") << "-1000"
                                  << "-1,000.00";
        // Separators are not checked for position while typing. They are ignored in reading the
        // amount and set anew on leaving, so 1,2345 becomes 12,345.00.
        QTest::newRow("loose separators") << "1,2345"
                                          << "12,345.00";
        QTest::newRow("minus alone empties") << "-"
                                             << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Formatting happens on focus-out, so the input needs a second widget in the same window to
    // hand the focus to.
    void moneyFormatsWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, formatted);
        QWidget box;
        auto *w = new DbMoneyEdit(&box);
        auto *other = new QLineEdit(&box);
        other->move(0, 40);
        w->bind(m_ds.get(), QStringLiteral("pay_value"));
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        w->setFocus();
        QTest::keyClicks(w, typed);
        other->setFocus();
        QCOMPARE(w->text(), formatted);
        // The field is null exactly when the formatted text is empty, which covers both the lone
        // minus and the input left untouched.
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_value")).isNull(), formatted.isEmpty());
    }

    // The inputs are bound while the fields are still null, so this checks that later changes to
    // the dataset reach them and not just the value found at binding.
    void valuesSetByCodeAreShown()
    {
        DbMoneyEdit amount;
        DbTextEdit payee;
        DbDateEdit date;
        amount.bind(m_ds.get(), QStringLiteral("pay_value"));
        payee.bind(m_ds.get(), QStringLiteral("pay_to"));
        date.bind(m_ds.get(), QStringLiteral("pay_date"));
        QVERIFY(amount.text().isEmpty() && payee.text().isEmpty() && date.text().isEmpty());
        // The defaults a list sets after opening the dialog.
        m_ds->setFieldValue(QStringLiteral("pay_value"), QVariant::fromValue(Money()));
        // Money() before this is a zero and not a null, which is why the amount shows 0.00 where
        // it was empty a moment ago. The date field below is given a time of 15:30, and the date
        // input shows the day alone.
        m_ds->setFieldValue(QStringLiteral("pay_to"), QStringLiteral("ผู้รับเหมา"));
        m_ds->setFieldValue(QStringLiteral("pay_date"), QDateTime(QDate(2026, 3, 4), QTime(15, 30)));
        QCOMPARE(amount.text(), QStringLiteral("0.00"));
        QVERIFY(amount.value() && amount.value()->isZero());
        QCOMPARE(payee.text(), QStringLiteral("ผู้รับเหมา"));
        QCOMPARE(date.date(), QDate(2026, 3, 4));
        QCOMPARE(date.text(), QStringLiteral("04/03/2026"));
    }

    void textStopsAtTheColumnSize()
    {
        DbTextEdit w;
        w.bind(m_ds.get(), QStringLiteral("pay_to"));
        showFocused(w);
        // The limit comes from the column's definition through bind(); the test never sets it on
        // the widget.
        QCOMPARE(w.maxLength(), 100);
        const QString thai = QStringLiteral("บริษัทรับเหมาก่อสร้าง");
        QString typed;
        // The phrase has 21 characters, so seven repeats give 147, well past the limit of 100. The
        // hundredth falls just before a base letter, so a plain left(100) is the right expectation
        // and splits no letter from its mark.
        while (typed.size() < 130)
            typed += thai;
        typeText(&w, typed);
        QCOMPARE(w.text(), typed.left(100));
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_to")).toString(), typed.left(100));
        w.selectAll();
        QTest::keyClick(&w, Qt::Key_Delete);
        // Emptying the text stores null and not an empty string.
        QVERIFY(m_ds->fieldValue(QStringLiteral("pay_to")).isNull());
    }

    // Limits count characters as the database does (code points): 200 emoji fit a 255-character
    // field whole, and a text cut to fit is cut between characters as shown, never inside an
    // emoji's surrogate pair or a Thai letter with its marks, and says so.
    void limitsCountCharactersAsTheDatabase_data()
    {
        QTest::addColumn<bool>("memo");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("stored");
        const QString smile = QStringLiteral("\U0001F600");
        const QString flag = QStringLiteral("\U0001F1F9\U0001F1ED"); // two code points, one character
        const QString thai = QStringLiteral("กี้");                    // three code points, one character
        auto times = [](const QString &s, int n) { return s.repeated(n); };
        // 200 emoji are 400 UTF-16 units, so a limit that counted QString::size() would cut this
        // text.
        QTest::newRow("200 emoji fit 255")
            << true << QString() << 0 << times(smile, 200) << times(smile, 200);
        QTest::newRow("300 emoji cut to 255")
            << true << QString() << 0 << times(smile, 300) << times(smile, 255);
        QTest::newRow("a and 30 emoji fit 100")
            << false << QString() << 0 << QStringLiteral("a") + times(smile, 30)
            << QStringLiteral("a") + times(smile, 30);
        // The leading letter shifts the emoji by one unit, so a cut at 100 UTF-16 units would
        // split a pair. By code points the letter and 99 emoji make exactly 100.
        QTest::newRow("a and 120 emoji cut to 100")
            << false << QString() << 0 << QStringLiteral("a") + times(smile, 120)
            << QStringLiteral("a") + times(smile, 99);
        // 98 and 3 make 101, one too many, so the whole letter is dropped although two places are
        // free. The flag below meets the same rule with 99 and 2.
        QTest::newRow("a Thai letter and its marks stay whole")
            << false << QString(98, QLatin1Char('x')) << 98 << thai << QString(98, QLatin1Char('x'));
        QTest::newRow("a flag stays whole")
            << false << QString(99, QLatin1Char('x')) << 99 << flag << QString(99, QLatin1Char('x'));
        // 90 letters and the 3 of the ending leave 7 of 100 places, so 7 emoji go in. The pasted
        // text is cut, never the text already there.
        QTest::newRow("pasted into the middle, the end stays")
            << false << QString(90, QLatin1Char('a')) + QStringLiteral("end") << 90 << times(smile, 20)
            << QString(90, QLatin1Char('a')) + times(smile, 7) + QStringLiteral("end");
        // 250 and 3 make 253; a second letter would reach 256, over the limit of 255, so one of
        // the three stays.
        QTest::newRow("memo: Thai letters with marks")
            << true << QString(250, QLatin1Char('x')) << 250 << times(thai, 3)
            << QString(250, QLatin1Char('x')) + thai;
    }
    // Runs the same steps over the memo and the single-line input, which have different limits:
    // 255 for pay_detail and 100 for pay_to.
    void limitsCountCharactersAsTheDatabase()
    {
        QFETCH(bool, memo);
        QFETCH(QString, before);
        QFETCH(int, position);
        QFETCH(QString, pasted);
        QFETCH(QString, stored);
        const QString field = memo ? QStringLiteral("pay_detail") : QStringLiteral("pay_to");
        const int size = memo ? 255 : 100;
        m_ds->setFieldValue(field, before.isEmpty() ? QVariant() : QVariant(before));
        DbTextEdit line;
        DbMemo text;
        QWidget &w = memo ? static_cast<QWidget &>(text) : static_cast<QWidget &>(line);
        // Both widgets exist in every row, but the one not under test gets a null dataset, so it
        // cannot write to the field.
        line.bind(memo ? nullptr : m_ds.get(), field);
        text.bind(memo ? m_ds.get() : nullptr, field);
        showFocused(w);
        // Clears any tip left from binding or showing, so that what is found later comes from the
        // paste.
        QToolTip::hideText();
        QApplication::clipboard()->setText(pasted);
        if (memo) {
            QTextCursor c = text.textCursor();
            c.setPosition(position);
            text.setTextCursor(c);
            text.paste();
        } else {
            line.setCursorPosition(position);
            line.paste();
        }
        QCOMPARE(memo ? text.text() : line.text(), stored);
        QCOMPARE(m_ds->fieldValue(field).toString(), stored);
        // Compares with the text an unlimited input would hold. If they differ something was cut
        // and the notice must be visible; if they match there must be none.
        const bool cut = stored != before.left(position) + pasted + before.mid(position);
        const auto *notice = w.findChild<QLabel *>(QStringLiteral("InputNotice"));
        QCOMPARE(notice && notice->isVisible() ? notice->text() : QString(),
                 cut ? QStringLiteral("ข้อความยาวเกิน %1 ตัวอักษร ส่วนที่เกินถูกตัดออกแล้ว").arg(size) : QString());
        // The database takes what the input holds, whole.
        m_ds->setFieldValue(QStringLiteral("project_id"), 1);
        QVERIFY(Inputs::codePoints(stored) <= size);
    }

    // In each row the room left is 255 less the start count, and that many new characters stay:
    // 240 there and 15 kept, 253 there and 2 kept.
    void memoStopsAtTheColumnSize_data()
    {
        QTest::addColumn<int>("start");    // characters already there
        QTest::addColumn<int>("position"); // where the cursor is
        QTest::addColumn<bool>("paste");
        QTest::addColumn<int>("kept"); // characters of the new text that stay
        QTest::newRow("typing at the end") << 250 << 250 << false << 5;
        QTest::newRow("typing in the middle") << 253 << 100 << false << 2;
        QTest::newRow("typing when full") << 255 << 0 << false << 0;
        QTest::newRow("pasting at the end") << 250 << 250 << true << 5;
        QTest::newRow("pasting in the middle") << 240 << 10 << true << 15;
        QTest::newRow("pasting into an empty memo") << 0 << 0 << true << 255;
    }
    void memoStopsAtTheColumnSize()
    {
        QFETCH(int, start);
        QFETCH(int, position);
        QFETCH(bool, paste);
        QFETCH(int, kept);
        const QString before = QString(start, QLatin1Char('a'));
        // Longer than the whole limit and ending in a line break, so the pasted rows cut well
        // before the break. The digits typed in the other rows all differ, which shows that the
        // first ones are kept.
        const QString insert = QString(300, QLatin1Char('x')) + QStringLiteral("y\nz");
        const QString added = paste ? insert : QStringLiteral("0123456789");
        m_ds->setFieldValue(QStringLiteral("pay_detail"), before.isEmpty() ? QVariant() : QVariant(before));
        DbMemo w;
        w.bind(m_ds.get(), QStringLiteral("pay_detail"));
        QCOMPARE(w.maxLength(), 255);
        QCOMPARE(w.text(), before);
        showFocused(w);
        QTextCursor c = w.textCursor();
        c.setPosition(position);
        w.setTextCursor(c);
        if (paste) {
            QApplication::clipboard()->setText(added);
            w.paste();
        } else {
            QTest::keyClicks(&w, added);
        }
        // New text goes in at the cursor, and what stood behind the cursor is pushed back, not
        // lost.
        const QString expected = before.left(position) + added.left(kept) + before.mid(position);
        QCOMPARE(w.text(), expected);
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_detail")).toString(), expected);
    }

    // The day comes first, so 1/2/26 is 1 February 2026. A year of 2569 is taken as Buddhist Era,
    // 543 ahead: 2569 less 543 is 2026.
    void dateTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date"); // null: no date
        QTest::newRow("day month year") << "20/12/2026" << QDate(2026, 12, 20);
        QTest::newRow("two-digit year") << "1/2/26" << QDate(2026, 2, 1);
        QTest::newRow("other separators") << "5-6-2025" << QDate(2025, 6, 5);
        QTest::newRow("no such day") << "31/2/2026" << QDate();
        QTest::newRow("three-digit year") << "1/1/202" << QDate();
        QTest::newRow("letters") << "abc" << QDate();
        QTest::newRow("a Buddhist-Era year") << "20/12/2569" << QDate(2026, 12, 20);
    }
    void dateTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        DbDateEdit w;
        w.bind(m_ds.get(), QStringLiteral("pay_date"));
        showFocused(w);
        QTest::keyClicks(&w, typed);
        QCOMPARE(w.date(), date);
        // An unreadable date leaves the field null, and toDate() on that gives the same invalid
        // QDate as the expected column.
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_date")).toDate(), date);
        w.finishEditing();
        // The tests run in the C locale: day, month and a four-digit CE year; unreadable text stays.
        QCOMPARE(w.text(), date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : typed);
        // The shown format can be typed back.
        if (date.isValid()) QCOMPARE(w.parse(w.text()), date);
    }

    // Leaving a date that cannot be kept warns with the input's caption and takes the focus
    // back; the text stays for the user to mend and the field holds no date meanwhile.
    void dateNotReadableWarnsOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("readable") << "3/1/2020" << false << QDate(2020, 1, 3);
        QTest::newRow("empty") << "" << false << QDate();
        QTest::newRow("year half typed") << "3/1/202" << true << QDate();
        QTest::newRow("before the first date") << "28/2/1900" << true << QDate();
        // 2943 less 543 is 2400, so the year is read as Buddhist Era and then falls outside the
        // range.
        QTest::newRow("BE year after the last date") << "1/1/2943" << true << QDate();
        QTest::newRow("letters") << "abc" << true << QDate();
    }
    void dateNotReadableWarnsOnLeaving()
    {
        QFETCH(QString, typed);
        QFETCH(bool, warns);
        QFETCH(QDate, stored);
        // Starts from a real date, so the rows that expect none prove that the old value was
        // cleared and did not simply stay.
        m_ds->setFieldValue(QStringLiteral("pay_date"), QDate(2026, 1, 15));
        QWidget box;
        auto *lay = new QVBoxLayout(&box);
        auto *caption = new QLabel(QStringLiteral("วันที่จ่าย"), &box);
        auto *w = new DbDateEdit(&box);
        auto *next = new QLineEdit(&box);
        auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), &box);
        // Marks the button as one the user may go to without the date being checked. The line edit
        // before it is not marked, so tabbing there runs the check.
        Inputs::skipChecksOnLeaving(cancel);
        caption->setBuddy(w);
        for (QWidget *c : {static_cast<QWidget *>(caption), static_cast<QWidget *>(w),
                           static_cast<QWidget *>(next), static_cast<QWidget *>(cancel)})
            lay->addWidget(c);
        w->bind(m_ds.get(), QStringLiteral("pay_date"));
        showFocused(box);
        w->setFocus();
        w->selectAll();
        QTest::keyClick(w, Qt::Key_Backspace);
        if (!typed.isEmpty()) QTest::keyClicks(w, typed);
        {
            Msg::Recorder rec;
            QTest::keyClick(w, Qt::Key_Tab);
            // The warning and the return of the focus may come after the key event, so both are
            // polled for.
            QTRY_COMPARE(rec.texts(),
                         warns ? QStringList{QStringLiteral("รูปแบบวันที่ไม่ถูกต้อง: วันที่จ่าย")} : QStringList());
            if (warns) QTRY_VERIFY(w->hasFocus());
            // Moving the focus back could set off a second warning. The short wait lets one arrive
            // before the count is checked.
            QTest::qWait(20);
            QCOMPARE(rec.texts().size(), warns ? 1 : 0);
        }
        QCOMPARE(w->hasFocus(), warns);
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_date")).toDate(), stored);
        QCOMPARE(w->text(), stored.isValid() ? DateText::format(stored) : typed);
        // Towards a cancel the input is left without the check; a save's check still warns.
        if (warns) {
            // A new recorder starts from an empty list, so the warning from the Tab key is not
            // counted again.
            Msg::Recorder rec;
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTest::qWait(20);
            QCOMPARE(rec.texts(), QStringList());
            // An explicit check, unlike leaving towards the cancel button, still returns false and
            // warns once.
            QVERIFY(!w->checkText());
            QCOMPARE(rec.texts().size(), 1);
        }
    }

    void dateCarriesItsCaptionAsAccessibleName()
    {
        QWidget box;
        auto *lay = new QVBoxLayout(&box);
        auto *caption = new QLabel(QStringLiteral("&วันที่เริ่มต้น:"), &box);
        auto *w = new DbDateEdit(&box);
        caption->setBuddy(w);
        lay->addWidget(caption);
        lay->addWidget(w);
        // The caption is taken from the label whose buddy is the input, without its shortcut mark
        // and colon. An accessible name set on the input itself wins over the label.
        QCOMPARE(Inputs::captionOf(w), QStringLiteral("วันที่เริ่มต้น"));
        w->setAccessibleName(QStringLiteral("วันที่สิ้นสุด"));
        QCOMPARE(Inputs::captionOf(w), QStringLiteral("วันที่สิ้นสุด"));
    }

    void datePickedFromTheCalendar()
    {
        DbDateEdit w;
        w.bind(m_ds.get(), QStringLiteral("pay_date"));
        showFocused(w);
        QTest::keyClick(&w, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(w.calendar());
        QTRY_VERIFY(w.calendar()->isVisible());
        // With no date in the field the calendar opens on today.
        QCOMPARE(w.calendar()->selectedDate(), QDate::currentDate());
        w.calendar()->setSelectedDate(QDate(2026, 7, 9));
        // The calendar's inner day grid receives the keys, so Return is sent there and not to the
        // calendar widget. It takes the selected day and closes the popup.
        auto *days = w.calendar()->findChild<QAbstractItemView *>();
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(!w.calendar()->isVisible());
        QCOMPARE(w.date(), QDate(2026, 7, 9));
        QCOMPARE(m_ds->fieldValue(QStringLiteral("pay_date")).toDate(), QDate(2026, 7, 9));
    }

    // The calendar's bar names the month in Thai and shows the year as dates are shown.
    void calendarBarShowsTheShownYear_data()
    {
        QTest::addColumn<bool>("thai");
        QTest::addColumn<int>("year"); // shown for 2026
        QTest::newRow("Thai locale: BE") << true << 2569;
        QTest::newRow("C locale: CE") << false << 2026;
    }
    void calendarBarShowsTheShownYear()
    {
        QFETCH(bool, thai);
        QFETCH(int, year);
        // Set before the input is built, since widgets and locales created later pick up the
        // default.
        if (thai) QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
        // A failed QCOMPARE returns from the function at once, and the guard still puts the C
        // locale back for the tests that follow.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        DbDateEdit w;
        w.bind(m_ds.get(), QStringLiteral("pay_date"));
        w.setDate(QDate(2026, 12, 20));
        QCOMPARE(w.text(), thai ? QStringLiteral("20/12/2569") : QStringLiteral("20/12/2026"));
        showFocused(w);
        QTest::keyClick(&w, Qt::Key_F4);
        QTRY_VERIFY(w.calendar() && w.calendar()->isVisible());
        auto *month = w.calendar()->parentWidget()->findChild<QComboBox *>(QStringLiteral("calendarMonth"));
        auto *shownYear = w.calendar()->parentWidget()->findChild<QSpinBox *>(QStringLiteral("calendarYear"));
        QVERIFY(month && shownYear);
        QCOMPARE(month->currentText(), QStringLiteral("ธันวาคม"));
        QCOMPARE(shownYear->value(), year);
        // The page starts at December 2026, so one step forward also has to raise the shown year,
        // to 2570 or 2027.
        w.calendar()->showNextMonth();
        QCOMPARE(month->currentText(), QStringLiteral("มกราคม"));
        QCOMPARE(shownYear->value(), year + 1);
        // Typing a year into the bar turns the page to it.
        shownYear->setValue(year + 3);
        // The bar takes the year as it is shown: 2572 in Buddhist Era and 2029 in the C locale
        // both turn the page to 2029.
        QCOMPARE(w.calendar()->yearShown(), 2029);
        month->setCurrentIndex(4);
        // QComboBox sends activated() only when a user picks, not on setCurrentIndex(), so the
        // test sends it itself. Index 4 is May, month 5, as the entries count from zero.
        Q_EMIT month->activated(4);
        QCOMPARE(w.calendar()->monthShown(), 5);
        QCOMPARE(w.calendar()->locale().language(), QLocale::Thai);
    }

    void pickList_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("picked"); // entry the user picks, -1 for none
        QTest::addColumn<QVariant>("after");
        QTest::newRow("known id") << QVariant(2) << "วัสดุ" << -1 << QVariant(2);
        QTest::newRow("no value") << QVariant() << "" << -1 << QVariant();
        // An id without an entry shows as blank, yet the field keeps 99. Merely opening a dialog
        // must not wipe a value the list does not know.
        QTest::newRow("id not in the list stays") << QVariant(99) << "" << -1 << QVariant(99);
        QTest::newRow("picking an entry") << QVariant(99) << "" << 1 << QVariant(1);
        QTest::newRow("picking the empty entry") << QVariant(2) << "วัสดุ" << 0 << QVariant();
    }
    void pickList()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(int, picked);
        QFETCH(QVariant, after);
        TestDb::exec(
            m_db, QStringLiteral("insert into category (cate_id, category) values (1, 'ค่าแรง'), (2, 'วัสดุ')"));
        // Declared before the combo box, so it outlives the widget that takes its entries from it.
        Dataset list(connection());
        list.setSql(QStringLiteral("select * from category"));
        list.open();
        m_ds->setFieldValue(QStringLiteral("category"), stored);
        DbLookupCombo w;
        w.setList(&list, QStringLiteral("cate_id"), QStringLiteral("category"));
        w.bind(m_ds.get(), QStringLiteral("category"));
        // Two categories and the empty entry at the top, which the user picks to clear the field.
        QCOMPARE(w.count(), 3);
        QCOMPARE(w.currentText(), shown);
        // Rows with -1 send no key at all, so they show that binding alone leaves the stored value
        // as it was.
        if (picked >= 0) {
            showFocused(w);
            // Home then Down as often as needed picks the entry from the keyboard.
            QTest::keyClick(&w, Qt::Key_Home);
            for (int i = 0; i < picked; ++i)
                QTest::keyClick(&w, Qt::Key_Down);
        }
        const QVariant v = m_ds->fieldValue(QStringLiteral("category"));
        // Null is compared first, because toInt() on a null would give 0 and hide the difference
        // between no value and an id.
        QCOMPARE(v.isNull(), after.isNull());
        if (!after.isNull()) QCOMPARE(v.toInt(), after.toInt());
    }

    // A header over a browsed query (the ledgers' project code and name): shows the current row,
    // follows it, and never writes.
    void browsedDatasetIsShownOnly()
    {
        TestDb::exec(m_db, QStringLiteral("insert into category (category) values ('ค่าแรง'), ('ค่าขนส่ง')"));
        Dataset q(connection());
        q.setSql(QStringLiteral("select * from category"));
        q.setFields(TableFacts::fieldDefs(TableFacts::category, {"category"}));
        q.open();
        DbTextEdit code;
        DbMemo name;
        code.bind(&q, QStringLiteral("category"));
        name.bind(&q, QStringLiteral("category"));
        code.setEnabled(false);
        Inputs::drawDisabledAsNormal(&code);
        QCOMPARE(code.text(), QStringLiteral("ค่าแรง"));
        // The input is disabled, but its text must have the same colour as an enabled one.
        QCOMPARE(code.palette().color(QPalette::Disabled, QPalette::Text),
                 code.palette().color(QPalette::Active, QPalette::Text));
        // Rows count from zero, so this moves to the second category. Both inputs follow without
        // being bound again.
        q.setCurrentRow(1);
        QCOMPARE(code.text(), QStringLiteral("ค่าขนส่ง"));
        QCOMPARE(name.text(), QStringLiteral("ค่าขนส่ง"));
        // Changes the text from code while the dataset is only being browsed. The dataset must
        // neither enter an editing state nor take the text.
        name.setPlainText(QStringLiteral("อื่น ๆ"));
        QCOMPARE(q.state(), Dataset::State::Browse);
        QCOMPARE(q.fieldValue(QStringLiteral("category")).toString(), QStringLiteral("ค่าขนส่ง"));
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestInputs)
#include "tst_inputs.moc"
