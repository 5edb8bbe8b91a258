/*
 * Builds the frame of a pick dialog and keeps its buttons, Escape and the close box from acting in
 * the middle of a running step. The constructor lays out the banner, a body for the subclass to
 * fill, the step line and the buttons. Both buttons pass their handlers through whenStepOver,
 * while reject and closeEvent consult the same StepProgress before closing. The first showEvent
 * schedules FormShow, by which time the subclass has built its inputs.
 */
#include "ChooserDialog.h"

#include "ErrorReport.h"
#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "StepProgress.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ChooserDialog::ChooserDialog(const QString &caption, const QSize &clientSize, BannerPainter banner,
                             int bannerHeight, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setFont(Looks::tahoma(11));
    setFixedSize(clientSize);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->setSpacing(0);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Banner"));
    picture->setFixedHeight(bannerHeight);
    picture->setScaledContents(true);
    // Painting the banner once is enough, because the dialog cannot be resized. In the date
    // dialog, 267 pixels high with a 125 pixel banner, the 10 pixel gap and 8 pixel bottom margin
    // leave 124 pixels for everything below.
    picture->setPixmap(banner(QSize(clientSize.width(), bannerHeight)));
    picture->setAccessibleName(caption);
    outer->addWidget(picture);
    outer->addSpacing(10);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(8, 0, 8, 0);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_body, 1);
    m_step = new StepProgress(this);
    m_banner = StepProgress::partialBanner(this);
    content->addWidget(m_step);
    content->addWidget(m_banner);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    content->addSpacing(6);
    content->addWidget(line);
    content->addSpacing(6);

    BtnOk = new QPushButton(Icons::icon(Icon::Ok), QStringLiteral("เลือก"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(Icons::icon(Icon::Cancel), QStringLiteral("ยกเลิก"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton *b : {BtnOk, BtnCancel}) {
        b->setFixedSize(100, 40);
        b->setAutoDefault(false);
        b->setDefault(false);
        // Choosing checks the inputs itself; cancelling discards them.
        Inputs::skipChecksOnLeaving(b);
        Inputs::clickOnEnter(b);
        Looks::apply(b, QStringLiteral("Metropolis"));
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addSpacing(8);
    buttons->addWidget(BtnCancel);
    buttons->addStretch(1);
    content->addLayout(buttons);
    outer->addLayout(content, 1);

    connect(BtnOk, &QPushButton::clicked, this, [this] { whenStepOver([this] { BtnOkClick(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { whenStepOver([this] { BtnCancelClick(); }); });
}

void ChooserDialog::BtnCancelClick()
{
    // The base version closes at once; the override would look again for a running step, which
    // whenStepOver has already dealt with.
    QDialog::reject();
}

void ChooserDialog::whenStepOver(std::function<void()> request)
{
    // The request is moved into the callback because it may run after this function has returned,
    // and guarded wraps it there so that its errors are still reported.
    m_step->whenOver(this, [this, request = std::move(request)] { guarded(this, request); });
}

void ChooserDialog::reject()
{
    if (m_step->isRunning()) {
        m_step->cancel();
        return;
    }
    QDialog::reject();
}

void ChooserDialog::closeEvent(QCloseEvent *event)
{
    if (!m_step->holdClose(this, event)) QDialog::closeEvent(event);
}

void ChooserDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; without the flag FormShow would run
    // again and overwrite what the user had entered.
    if (!m_shown) {
        m_shown = true;
        StepProgress::startWhenShown(this, [this] { guarded(this, [this] { FormShow(); }); });
    }
}

QWidget *iconCaption(const QString &text, const QIcon &icon, QWidget *buddy, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *picture = new QLabel(box);
    picture->setPixmap(icon.pixmap(16, 16));
    auto *caption = new QLabel(text, box);
    // Thai marks above and below the line can reach past the last advance: keep them off the input.
    caption->setContentsMargins(0, 0, 4, 0);
    caption->setBuddy(buddy);
    // A name the caller has already given is kept, and buddy may be null.
    if (buddy && buddy->accessibleName().isEmpty()) buddy->setAccessibleName(text);
    row->addWidget(picture);
    row->addWidget(caption);
    return box;
}
