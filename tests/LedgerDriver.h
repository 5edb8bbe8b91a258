#pragma once

#include "DateSearchU.h"
#include "FindProjectU.h"
#include "FooterRow.h"
#include "Grid.h"
#include "GridExport.h"
#include "LedgerEditForm.h"
#include "ListFormBase.h"
#include "MainU.h"
#include "MessageRecorder.h"
#include "ModalDriver.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Driving the receipt and payment ledgers and their dialogs the way a person does.
namespace LedgerDriver {

// Replaces an input's text: select everything, then type.
inline void retype(QWidget *input, const QString &text)
{
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(input, text);
}

// A ledger window of a project as the launcher makes it: its header read, its rows read once
// it shows. For example
//   using ReceiptLedger = LedgerDriver::Ledger<TReceiveForm, &TReceiveForm::receive_project_id>;
//   ReceiptLedger ledger(module, project);
template <class L, qint32 L::*ProjectId> class Ledger : public L
{
public:
    Ledger(TDataModule1 &dataModule, qint32 project) : L(dataModule)
    {
        this->*ProjectId = project;
        this->openProjectHeader();
    }
};

// Each step below fails the test when the window it acts on never came up.

// Opens the ledger of a project modally, runs the step inside it, then closes it.
template <class L>
void inLedger(TDataModule1 &dataModule, qint32 L::*projectId, qint32 project,
              const std::function<void(L &)> &step)
{
    L ledger(dataModule);
    ledger.*projectId = project;
    ledger.openProjectHeader();
    const Driven d = execDriven<L>(ledger, [&](L &l) {
        step(l);
        l.close();
    });
    QVERIFY2(d.ran, "the ledger's step did not run");
}

// Adds a record (or edits the focused one) through the ledger's dialog, acting on the dialog.
template <class D, class L> void viaDialog(L &ledger, bool add, std::function<void(D &)> step)
{
    const ModalStep s = whenModal<D>(std::move(step));
    if (add)
        ledger.ActAddExecute();
    else
        ledger.ActEditExecute();
    QVERIFY2(s.ran(), "the edit dialog did not come up");
}

// Chooses a range in the ledger's date dialog.
template <class L> void chooseRange(L &ledger, const QDate &from, const QDate &to)
{
    const ModalStep s = whenModal<TDateSearchForm>([from, to](TDateSearchForm &d) {
        d.DtpFrom->setDate(from);
        d.DtpTo->setDate(to);
        QTest::mouseClick(d.BtnOk, Qt::LeftButton);
    });
    ledger.action(TListForm::ActionKind::Search)->trigger();
    QVERIFY2(s.ran(), "the date range dialog did not come up");
}

// The ledger's export entry, the save dialog answered with path: what the dialog was asked
// with, and the messages shown on the way.
struct ExportOutcome
{
    GridExport::SaveRequest asked;
    QList<Msg::Shown> shown;
};
inline ExportOutcome exportTo(TListForm &ledger, const QString &path)
{
    ExportOutcome out;
    GridExport::setSaveDialogHook([&](QWidget *, const GridExport::SaveRequest &r) {
        out.asked = r;
        return path;
    });
    {
        Msg::Recorder rec;
        ledger.findChild<QToolButton *>(QStringLiteral("MnExport"))->click();
        out.shown = rec.shown();
    }
    GridExport::setSaveDialogHook(nullptr);
    return out;
}

// The sheet names of a workbook as xlrd reads them; empty when it cannot.
inline QStringList sheetNames(const QString &path)
{
    QProcess py;
    py.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral(
                  "import json,sys,xlrd\nprint(json.dumps(xlrd.open_workbook(sys.argv[1]).sheet_names()))"),
              path});
    if (!py.waitForFinished(60000) || py.exitCode() != 0) return {};
    QStringList names;
    for (const auto &v : QJsonDocument::fromJson(py.readAllStandardOutput()).array())
        names << v.toString();
    return names;
}

// A field's values over every row the list holds, as text, in the list's order.
inline QStringList listedValues(const TListForm &list, const QString &field)
{
    QStringList out;
    const Dataset *d = list.dataset();
    const int column = d->indexOf(field);
    for (int r = 0; r < d->rowCount(); ++r)
        out << d->value(r, column).toString();
    return out;
}

// The footer's total under a column.
inline MoneyTotal footerTotal(const TListForm &ledger, const QString &field)
{
    return ledger.grid()->footer()->sum(ledger.grid()->model()->columnOf(field));
}

// What one press of Save led to, the confirmation answered Yes.
struct SaveOutcome
{
    QStringList messages;
    bool stillOpen = false;
    QString focused;
    QString selected;     // the focused input's selected text
    qint64 elapsedMs = 0; // until the press was answered
};
// Presses Save (or Enter in enterIn) and leaves the dialog as the press left it.
inline SaveOutcome pressSave(TLedgerEditForm &dialog, QWidget *enterIn = nullptr)
{
    SaveOutcome out;
    QElapsedTimer t;
    t.start();
    {
        Msg::Recorder rec;
        rec.answerNext(Msg::Answer::Yes); // to "ยืนยันการบันทึก", should the checks let it come
        if (enterIn)
            QTest::keyClick(enterIn, Qt::Key_Return);
        else
            QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
        out.messages = rec.texts();
    }
    out.elapsedMs = t.elapsed();
    out.stillOpen = dialog.isVisible();
    out.focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    if (auto *line = qobject_cast<QLineEdit *>(dialog.focusWidget())) out.selected = line->selectedText();
    return out;
}
// One save attempt; a dialog left open is then cancelled.
inline SaveOutcome attemptSave(TLedgerEditForm &dialog, QWidget *enterIn = nullptr)
{
    const SaveOutcome out = pressSave(dialog, enterIn);
    if (out.stillOpen) dialog.reject();
    return out;
}

// A check refused the save: its one message, the dialog open, the cursor where it says.
inline void expectRefused(const SaveOutcome &o, const QString &message, const QString &focus)
{
    QCOMPARE(o.messages, QStringList{message});
    QVERIFY(o.stillOpen);
    QCOMPARE(o.focused, focus);
}

// From a launcher tile: picks the project in the chooser, then runs the step in the ledger
// that opens. Returns the messages shown on the way.
template <class L>
QList<Msg::Shown> launch(void (TMainForm::*tile)(), qint32 project, std::function<void(L &)> inLedger,
                         std::function<void()> beforeChoosing = {})
{
    TMainForm main;
    ModalStep ledger; // the ledger may rightly not come (the step tells through inLedger)
    const ModalStep chooser = whenModal<TFindProjectForm>([&](TFindProjectForm &c) {
        c.cxGrid1->setFocusedRow(c.QryProject->findKey(project));
        if (beforeChoosing) beforeChoosing();
        ledger = whenModal<L>([&](L &l) {
            inLedger(l);
            l.close();
        });
        QTest::mouseClick(c.BtnOk, Qt::LeftButton);
    });
    Msg::Recorder rec;
    (main.*tile)();
    if (!chooser.ran()) QTest::qFail("the project chooser did not come up", __FILE__, __LINE__);
    return rec.shown();
}

} // namespace LedgerDriver
