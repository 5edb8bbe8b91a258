#pragma once

#include <QDialog>

class QLabel;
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

    // Runs once, the first time the dialog is shown.
    virtual void FormShow() {}
    // The select button's handler: the dialog stores the choice and closes with OK.
    virtual void BtnOkClick() = 0;
    void BtnCancelClick();

    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_body = nullptr;
    bool m_shown = false;
};

// A caption with its small icon before it; the caption label is the input's buddy.
QWidget *iconCaption(const QString &text, const QIcon &icon, QWidget *buddy, QWidget *parent);
