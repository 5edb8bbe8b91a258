#pragma once

#include "Condition.h"
#include "Dataset.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

class QFrame;
class TDataModule1;
class QLabel;
class QPushButton;

// The frame of every edit dialog: one row of one table edited through the dialog's own query,
// with "บันทึก" and "ยกเลิก" at the bottom right.
//
// A list window opens it like this:
//
//     TReceiveEditForm dlg(dataModule, this);
//     if (!dlg.openNew())            // or dlg.openExisting(id) for the focused row
//         return;                    // the error has been reported; no dialog is shown
//     dlg.query()->setFieldValue(QStringLiteral("receive_value"), QVariant::fromValue(Money()));
//     if (dlg.exec() == QDialog::Accepted)
//         Load_Data();
//
// Save runs the dialog's checks (validate), asks "ยืนยันการบันทึก", applies the computed fields,
// posts the row, shows "บันทึกสำเร็จ" and closes with resultAfterSave(). A failed post reaches
// the default error report and leaves the dialog open with the row pending and the inputs as
// typed; a required field left empty is named by its column and its input's caption. A post cut
// off after it was sent (the server may have stored it) is never sent again: the dialog says so
// and closes with resultAfterSave(), so the list is read again. Cancel,
// Escape and the close box discard the pending row.
//
// Enter never saves by accident: the buttons are not default buttons, and only the inputs given
// to saveOnEnter run Save (once, and the key goes no further).
class TEditForm : public QDialog
{
    Q_OBJECT
public:
    // The dialog's edit query is query(); the subclass names it, gives its statement
    // ("select * from <table>" and a line "&condition") and its fields, then binds its inputs.
    TEditForm(TDataModule1 &dataModule, KeyTable table, const QString &caption, QSize clientSize,
              const QString &containerLook, QWidget *parent = nullptr);
    ~TEditForm() override;

    Dataset *query() const { return m_query; }
    // The `condition` macro of the edit query.
    void setCondition(const Condition &condition);

    // For a new record: empty condition, the query opened, a new empty row in insert state.
    // The caller sets its defaults through query() afterwards. False after reporting an error.
    bool openNew();
    // For an existing record: the table's key fragment and the id, the query run, the row in
    // edit state. False after reporting an error (also when no such row exists any more).
    bool openExisting(qint32 id);

    // Said after a write whose outcome is unknown: the dialog closed without sending it again
    // and the list is read again.
    static QString unknownOutcomeNote();

    // The key of the row the last save posted; null before a save.
    QVariant savedKey() const { return m_savedKey; }
    // Whether openExisting failed because the row is no longer in the database.
    bool rowMissing() const { return m_rowMissing; }

    // The handlers of the two buttons.
    void BtnSaveClick();
    void BtnCancelClick();

    QPushButton *BtnSave = nullptr;
    QPushButton *BtnCancel = nullptr;

    void done(int result) override;

protected:
    // The dialog's checks before the confirmation. Each failing check shows its own warning.
    virtual bool validate() { return true; }
    // Fields derived from the typed ones, set after the confirmation and before posting.
    virtual void applyComputedFields() {}
    // The dialog's result after a successful save.
    virtual int resultAfterSave() const { return QDialog::Accepted; }

    // The layout container above the buttons; the subclass gives it a layout and its inputs.
    QFrame *container() const { return m_container; }
    // A caption for an input: bold, white, "Tahoma" 13 pixels, with an optional small icon,
    // the input as its buddy.
    QLabel *caption(const QString &text, QWidget *buddy, const QIcon &icon = QIcon());
    // The caption while the dialog adds a record ("เพิ่ม..."); an existing one keeps the caption
    // given to the constructor.
    void setNewRecordCaption(const QString &caption) { m_newCaption = caption; }
    // A line between the container and the buttons.
    void setSeparatorVisible(bool visible);
    // Enter in this input runs Save exactly once and goes no further.
    void saveOnEnter(QWidget *input);
    // Tab (and Enter) goes through the inputs in this order, then บันทึก and ยกเลิก.
    void setKeyboardOrder(std::initializer_list<QWidget *> inputs);
    // Where the focus goes when the dialog is shown (default: the first input in tab order).
    void setFocusOnShow(QWidget *input, bool selectAll = false);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool openRow(const Condition &condition, bool insert);
    // A data layer message that names a bound field by its column, with the input's caption.
    QString withCaption(const QString &message) const;

    KeyTable m_table;
    Dataset *m_query = nullptr;
    QFrame *m_container = nullptr;
    QFrame *m_separator = nullptr;
    QList<QPointer<QWidget>> m_saveOnEnter;
    QPointer<QWidget> m_focusOnShow;
    bool m_selectOnShow = false;
    bool m_centred = false;
    bool m_saving = false;
    bool m_rowMissing = false;
    QVariant m_savedKey;
    QString m_newCaption;
};
