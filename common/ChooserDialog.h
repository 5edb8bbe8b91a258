#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class StepProgress;
class QPushButton;
class QVBoxLayout;

// The shape the two pick dialogs on the way to a ledger share: a banner across the top, the
// dialog's own inputs, a separator line and the centred "เลือก" and "ยกเลิก" buttons. The dialog
// has a fixed size and is always shown modally.
class ChooserDialog : public QDialog
{
    Q_OBJECT
public:
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    using BannerPainter = QPixmap (*)(const QSize &);
    ChooserDialog(const QString &caption, const QSize &clientSize, BannerPainter banner, int bannerHeight,
                  QWidget *parent);

    // Where the dialog puts its own inputs, between the banner and the separator.
    QVBoxLayout *body() const { return m_body; }

public:
    // The line under the inputs while a long step (a read) runs, with its "ยกเลิก".
    StepProgress *progressLine() const { return m_step; }
    // "แสดงเพียง N รายการ …" under the inputs after a cancelled read; the dialog shows it.
    QLabel *partialBanner() const { return m_banner; }

protected:
    // Runs what the user asked for at once, or, while a step runs, cancels the step and runs it
    // once the step has returned: choosing, closing or reading again never run inside a read.
    // A later request replaces one still waiting.
    void whenStepOver(std::function<void()> request);
    void closeEvent(QCloseEvent *event) override;

public:
    // Escape during a step cancels it (the dialog stays, with what it has read); otherwise
    // closes the dialog.
    void reject() override;

    // Runs once, the first time the dialog is shown.
    virtual void FormShow() {}
    // The select button's handler: the dialog stores the choice and closes with OK.
    virtual void BtnOkClick() = 0;
    void BtnCancelClick();

    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_body = nullptr;
    StepProgress *m_step = nullptr;
    QLabel *m_banner = nullptr;
    bool m_shown = false;
};

// A caption with its small icon before it; the caption label is the input's buddy.
QWidget *iconCaption(const QString &text, const QIcon &icon, QWidget *buddy, QWidget *parent);
