/*
 * Draws the launcher's tiles, lays them out to fit the window, and runs the main window that opens
 * the program's areas from them. A tile or corner button click runs its handler inside guarded,
 * which fetches the shared data module where the area needs it and opens the area's window or
 * starts its task. The module's connection is brought up on the first show and again after the
 * connection dialog is accepted, and each time the padlock is refreshed from the session's cipher.
 * Layout is redone whenever a tile or the corner widget is set or the size changes.
 */
#include "MainU.h"

#include "AboutU.h"
#include "BackupU.h"
#include "CategoryU.h"
#include "CompanyEditU.h"
#include "ConnectionDialog.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "PaymentU.h"
#include "ProjectU.h"
#include "ReceiveU.h"
#include "Secret.h"
#include "core/CredentialStore.h"
#include "core/DBModule.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Tiles

namespace {

// Room around the painted tile for the focus ring, drawn on the launcher's dark background where
// it stays visible whatever the tile's colour.
constexpr int kRing = 5;
constexpr int kIconSize = 64;

} // namespace

TileButton::TileButton(const QString &name, const QString &text, Size size, const QColor &color, Icon icon,
                       QWidget *parent)
    : QAbstractButton(parent), m_size(size), m_color(color)
{
    setObjectName(name);
    setText(text);
    setAccessibleName(text);
    setIcon(Icons::icon(icon));
    setIconSize(QSize(kIconSize, kIconSize));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves; without it the underMouse tint
    // in paintEvent could stay stale.
    setAttribute(Qt::WA_Hover);

    QFont f(QStringLiteral("Segoe UI"));
    f.setBold(true);
    f.setPixelSize(size == Size::ExtraLarge ? 20 : 13);
    setFont(f);
}

void TileButton::setTextCentred(bool centred)
{
    m_centred = centred;
    update();
}

QSize TileButton::sizeHint() const
{
    const int side = m_size == Size::ExtraLarge ? 250 : 120;
    // The hint includes the ring on both sides: 250 + 2 * 5 = 260 for an extra large tile, 130 for
    // a regular one.
    return QSize(side + 2 * kRing, side + 2 * kRing);
}

void TileButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The coloured area is the widget less the ring's margin. arrange enlarges the widget by the
    // same kRing, so the two must change together.
    const QRect tile = rect().adjusted(kRing, kRing, -kRing, -kRing);

    QColor fill = m_color;
    if (isDown())
        fill = fill.darker(118);
    else if (underMouse())
        fill = fill.lighter(112);
    p.fillRect(tile, fill);

    const bool large = m_size == Size::ExtraLarge;
    const QColor ink = large ? QColor(Qt::black) : TileLauncher::defaultTextColor();
    const int pad = large ? 14 : 8;
    const QFontMetrics fm(font());
    const int textHeight = fm.height();

    // The picture sits in the middle of the tile; a centred text goes right under it, otherwise the
    // text stands at the lower left as on every tile launcher.
    // The picture grows with the tile, which grows with the window.
    const double scale = tile.width() / (large ? 250.0 : 120.0);
    // The icon keeps its share of the tile: 64 pixels at a side of 250, 128 at 500. The upper
    // bound leaves room for a text line and its padding above and below; the inner max keeps that
    // bound from dropping under 16, because std::clamp needs its low limit not above its high one.
    const int iconSide =
        std::clamp(int(kIconSize * scale), 16, std::max(16, tile.height() - 2 * (textHeight + pad)));
    QRect iconRect(0, 0, iconSide, iconSide);
    QRect textRect;
    if (m_centred) {
        // Icon, padding and text are centred as one block. With an icon of 64, padding 14 and a
        // text height of 24 the block is 102 high, so on a 250 tile it starts 74 pixels down.
        const int block = iconSide + pad + textHeight;
        const int top = tile.top() + (tile.height() - block) / 2;
        // QRect::center rounds down on an even width, which the + 1 makes up for: in a tile 250
        // wide starting at 5 the centre is 129, so a 64 pixel icon starts at 98, with 93 pixels
        // free on either side.
        iconRect.moveTopLeft(QPoint(tile.center().x() - iconSide / 2 + 1, top));
        textRect = QRect(tile.left() + pad, iconRect.bottom() + pad, tile.width() - 2 * pad, textHeight);
    } else {
        // The text line is placed first, and the icon is then centred in the space left above it.
        const int textTop = tile.bottom() - pad - textHeight;
        iconRect.moveCenter(QPoint(tile.center().x() + 1, tile.top() + (textTop - tile.top()) / 2 + 1));
        textRect = QRect(tile.left() + pad, textTop, tile.width() - 2 * pad, textHeight);
    }
    icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    p.setPen(isEnabled() ? ink : QColor(Qt::darkGray));
    p.setFont(font());
    const Qt::Alignment align = (m_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    p.drawText(textRect, int(align) | Qt::TextSingleLine,
               fm.elidedText(text(), Qt::ElideRight, textRect.width()));

    // The ring is drawn without antialiasing to keep its edges sharp. drawRect puts its right and
    // bottom lines one pixel past the rectangle, so the uneven adjustment lets the 3 pixel pen end
    // exactly at the widget's edge. It takes 3 of the 5 pixels in kRing, leaving 2 of background
    // before the tile.
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen ring(Qt::white, 3);
        ring.setJoinStyle(Qt::MiterJoin);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void TileButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The Enter key of the number pad arrives with KeypadModifier set, so that modifier has to
        // be accepted too. With other modifiers the key goes on to the base class.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            click();
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        // Arrows walk the window's tab order, not the tiles' positions, so the setTabOrder chain
        // in TMainForm decides where they lead.
        focusNextPrevChild(true);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Launcher

TileLauncher::TileLauncher(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this))
{
    setObjectName(QStringLiteral("TileLauncher"));
    m_title->setObjectName(QStringLiteral("LauncherTitle"));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(36);
    f.setWeight(QFont::Light);
    m_title->setFont(f);
    Looks::apply(this, QStringLiteral("Darkroom"));
}

QColor TileLauncher::defaultTileColor()
{
    return QColor(0x4a, 0x5b, 0x70);
}
QColor TileLauncher::defaultTextColor()
{
    return QColor(Qt::white);
}

void TileLauncher::addGroup()
{
    m_groups.append(QList<TileButton *>());
}

void TileLauncher::addTile(TileButton *tile)
{
    // A tile added before any group gets one opened for it, as last() needs a non-empty list.
    if (m_groups.isEmpty()) addGroup();
    tile->setParent(this);
    m_groups.last().append(tile);
    arrange();
}

void TileLauncher::setCornerWidget(QWidget *widget)
{
    m_corner = widget;
    // The current corner widget may be passed again: setParent then changes nothing, and arrange
    // measures it anew. showEncryption uses this after showing or hiding the padlock.
    widget->setParent(this);
    arrange();
}

void TileLauncher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Places the tiles on a grid of square cells: a regular tile takes one cell, an extra large one
// two columns by two rows. The tiles grow with the window so a maximised launcher stays filled.
void TileLauncher::arrange()
{
    // The margin is a fortieth of the width but at least 24: a width of 1137 gives 28, and the
    // minimum applies below 1000.
    const int margin = std::max(24, width() / 40);
    m_title->adjustSize();
    m_title->move(margin, margin / 2);
    const int top = m_title->geometry().bottom() + margin / 2;
    if (m_corner) {
        m_corner->adjustSize();
        m_corner->move(width() - margin - m_corner->width(),
                       m_title->geometry().center().y() - m_corner->height() / 2);
    }

    struct Cell
    {
        TileButton *tile;
        int col;
        int row;
    };
    QList<QList<Cell>> cells;
    QList<int> columns;
    // First pass: give each tile a column and row within its group. Regular tiles fill a column
    // from top to bottom before the next one starts.
    for (const auto &group : m_groups) {
        QList<Cell> placed;
        int col = 0, row = 0;
        for (TileButton *t : group) {
            if (t->tileSize() == TileButton::Size::ExtraLarge) {
                // An extra large tile needs both rows, so a half-filled column is closed first and
                // its lower cell stays empty.
                if (row != 0) {
                    ++col;
                    row = 0;
                }
                placed.append({t, col, 0});
                col += 2;
            } else {
                placed.append({t, col, row});
                if (++row == 2) {
                    row = 0;
                    ++col;
                }
            }
        }
        cells.append(placed);
        // A column with only its upper cell taken still counts. The main window's last group, an
        // extra large tile and a regular one, is 2 + 1 = 3 columns wide.
        columns.append(col + (row > 0 ? 1 : 0));
    }

    int totalColumns = 0;
    for (int c : columns)
        totalColumns += c;
    const int groupCount = int(m_groups.size());
    // Nothing can be sized before the first tile is there, for example when only the corner widget
    // has been set.
    if (totalColumns == 0) return;

    // Cell side u, gaps of u/12 between cells and u/3 between groups: the largest u that fits.
    const int availW = std::max(1, width() - 2 * margin);
    const int availH = std::max(1, height() - top - margin);
    // Neighbouring widgets each reach 5 pixels into the gap, so the minimum of 14 leaves 4 between
    // their rings. The proportional gap takes over above that, such as 16 at u = 200.
    const auto gapOf = [](int u) { return std::max(2 * kRing + 4, u / 12); }; // rings never overlap
    const auto widthOf = [&](int u) {
        // Gaps inside groups number the columns less the groups. The main window's groups of 2, 2
        // and 3 columns give 7 cells, 4 inner gaps and 2 group gaps: 1400 + 64 + 132 = 1596 at u =
        // 200.
        return totalColumns * u + (totalColumns - groupCount) * gapOf(u) + (groupCount - 1) * (u / 3);
    };
    // The search runs down from 200 one pixel at a time and stops at 40, whether or not that fits.
    // For the main window's tiles at a width of 1137 the room is 1081: u = 134 needs 1082, u = 133
    // needs 1075, so the width allows 133.
    int u = 200;
    while (u > 40 && (widthOf(u) > availW || 2 * u + gapOf(u) > availH))
        --u;
    const int gap = gapOf(u);
    const int groupGap = u / 3;

    const int blockW = widthOf(u);
    const int blockH = 2 * u + gap;
    // Spare room is split evenly around the block. When there is none, the limits keep the block
    // from sliding under the title or past the left margin.
    int x = std::max(margin, (width() - blockW) / 2);
    const int y = top + std::max(0, (height() - top - margin - blockH) / 2);

    for (int g = 0; g < cells.size(); ++g) {
        for (const Cell &c : cells[g]) {
            const int span = c.tile->tileSize() == TileButton::Size::ExtraLarge ? 2 : 1;
            // An extra large tile also covers the gap between its cells, so at u = 133 it is 2 *
            // 133 + 14 = 280 wide and lines up with two stacked regular tiles.
            const int side = span * u + (span - 1) * gap;
            const QRect r(x + c.col * (u + gap), y + c.row * (u + gap), side, side);
            // Grown by the ring, which paintEvent takes off again, so the painted tile fills
            // exactly its cells.
            c.tile->setGeometry(r.adjusted(-kRing, -kRing, kRing, kRing));
        }
        x += columns[g] * u + (columns[g] - 1) * gap + groupGap;
    }
}

// ---------------------------------------------------------------------------------------------
// Main window

namespace {

// A small padlock in the launcher's light text colour, side pixels high.
QPixmap lockPicture(int side, qreal ratio)
{
    // The pixmap is allocated in device pixels, and once its ratio is set the painter works in
    // logical ones. A side of 16 at ratio 2 has 32 by 32 pixels but is still drawn with
    // coordinates up to 16.
    QPixmap pm(QSize(side, side) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0xe8, 0xec, 0xf1);
    const qreal w = side * 0.7, x = (side - w) / 2, bodyTop = side * 0.45;
    p.setPen(QPen(ink, std::max(1.5, side / 9.0)));
    p.setBrush(Qt::NoBrush);
    // The shackle is a full rounded outline reaching down to 0.7 of the side. The body starts at
    // 0.45 and is filled afterwards, covering the outline's lower part, so the order matters.
    p.drawRoundedRect(QRectF(x + w * 0.2, side * 0.1, w * 0.6, side * 0.6), w * 0.3, w * 0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(x, bodyTop, w, side * 0.5), side * 0.08, side * 0.08);
    return pm;
}

} // namespace

// A button of the launcher's top right corner: quiet on the dark launcher, so the tiles stay
// what the eye meets first.
QPushButton *TMainForm::cornerButton(const QString &name, const QString &text)
{
    // Created without a parent; the layout of the corner row gives it one.
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setAccessibleName(text);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    // The focus style trades a pixel of padding for the thicker border (1 + 6 = 2 + 5, 1 + 14 = 2
    // + 13), so the button keeps its size when focus moves.
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: #e8ecf1; background-color: #3a4350; border: 1px solid #6b7685;"
                       " padding: 6px 14px; }"
                       "QPushButton:hover { background-color: #4a5566; }"
                       "QPushButton:focus { border: 2px solid white; padding: 5px 13px; }"));
    return b;
}

// A store passed in stays the caller's and must outlive the window; with null the window creates
// and owns one. m_store reads m_ownStore here, so m_ownStore has to be declared first in the
// class.
TMainForm::TMainForm(QWidget *parent, CredentialStore *store)
    : QMainWindow(parent), m_ownStore(store ? nullptr : new SystemCredentialStore),
      m_store(store ? store : m_ownStore.get())
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("ระบบงาน Tamsaron"));
    resize(1137, 763);
    // Centred for when the window is restored from maximised.
    if (const QScreen *s = screen()) move(s->availableGeometry().center() - rect().center());

    m_launcher = new TileLauncher(QStringLiteral("Tamsaron"), this);
    setCentralWidget(m_launcher);

    using Size = TileButton::Size;
    m_launcher->addGroup();
    BtnProject = new TileButton(QStringLiteral("BtnProject"), QStringLiteral("ข้อมูลโครงการ"), Size::ExtraLarge,
                                QColor(0xFF, 0xD7, 0x00), Icon::Projects);
    BtnProject->setTextCentred(true);
    m_launcher->addTile(BtnProject);

    m_launcher->addGroup();
    BtnReceive = new TileButton(QStringLiteral("BtnReceive"), QStringLiteral("รับเงิน"), Size::ExtraLarge,
                                QColor(0x66, 0xCD, 0xAA), Icon::Receipts);
    m_launcher->addTile(BtnReceive);

    m_launcher->addGroup();
    BtnPayment = new TileButton(QStringLiteral("BtnPayment"), QStringLiteral("จ่ายเงิน"), Size::ExtraLarge,
                                QColor(0xFA, 0x80, 0x72), Icon::Payments);
    m_launcher->addTile(BtnPayment);
    MnCategory = new TileButton(QStringLiteral("MnCategory"), QStringLiteral("หมวดหมู่"), Size::Regular,
                                TileLauncher::defaultTileColor(), Icon::Categories);
    m_launcher->addTile(MnCategory);

    BtnCompany = cornerButton(QStringLiteral("BtnCompany"), QStringLiteral("ข้อมูลบริษัท"));
    BtnConnection = cornerButton(QStringLiteral("BtnConnection"), QStringLiteral("ตั้งค่าการเชื่อมต่อ"));
    BtnAbout = cornerButton(QStringLiteral("BtnAbout"), QStringLiteral("เกี่ยวกับโปรแกรม"));
    BtnBackup = cornerButton(QStringLiteral("BtnBackup"), QStringLiteral("สำรองข้อมูล"));
    BtnRestore = cornerButton(QStringLiteral("BtnRestore"), QStringLiteral("กู้คืนข้อมูล"));
    // A lock beside the connection button while the session is encrypted.
    LbEncrypted = new QLabel;
    LbEncrypted->setObjectName(QStringLiteral("LbEncrypted"));
    LbEncrypted->setPixmap(lockPicture(BtnConnection->fontMetrics().height(), devicePixelRatio()));
    // Hidden explicitly, so showing the window does not reveal it; showEncryption decides once
    // there is a session to ask.
    LbEncrypted->hide();
    auto *corner = new QWidget;
    auto *cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    cornerRow->addWidget(LbEncrypted);
    cornerRow->addWidget(BtnBackup);
    cornerRow->addWidget(BtnRestore);
    cornerRow->addWidget(BtnCompany);
    cornerRow->addWidget(BtnConnection);
    cornerRow->addWidget(BtnAbout);
    m_launcher->setCornerWidget(corner);

    // The chain follows the corner row from left to right, which differs from the order the
    // buttons were created in. It comes after setCornerWidget because setTabOrder needs both
    // widgets in the same window.
    setTabOrder(BtnProject, BtnReceive);
    setTabOrder(BtnReceive, BtnPayment);
    setTabOrder(BtnPayment, MnCategory);
    setTabOrder(MnCategory, BtnBackup);
    setTabOrder(BtnBackup, BtnRestore);
    setTabOrder(BtnRestore, BtnCompany);
    setTabOrder(BtnCompany, BtnConnection);
    setTabOrder(BtnConnection, BtnAbout);
    BtnProject->setFocus();

    connect(BtnProject, &QAbstractButton::clicked, this, &TMainForm::BtnProjectClick);
    connect(BtnReceive, &QAbstractButton::clicked, this, &TMainForm::BtnReceiveClick);
    connect(BtnPayment, &QAbstractButton::clicked, this, &TMainForm::BtnPaymentClick);
    connect(MnCategory, &QAbstractButton::clicked, this, &TMainForm::MnCategoryClick);
    connect(BtnCompany, &QAbstractButton::clicked, this, &TMainForm::BtnCompanyClick);
    connect(BtnConnection, &QAbstractButton::clicked, this, &TMainForm::BtnConnectionClick);
    connect(BtnAbout, &QAbstractButton::clicked, this, &TMainForm::BtnAboutClick);
    connect(BtnBackup, &QAbstractButton::clicked, this, &TMainForm::BtnBackupClick);
    connect(BtnRestore, &QAbstractButton::clicked, this, &TMainForm::BtnRestoreClick);
    // The corner buttons answer Enter as the tiles do.
    Inputs::clickOnEnter(BtnBackup);
    Inputs::clickOnEnter(BtnRestore);
    Inputs::clickOnEnter(BtnCompany);
    Inputs::clickOnEnter(BtnConnection);
    Inputs::clickOnEnter(BtnAbout);
}

TMainForm::~TMainForm() = default;

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sends show events again later, for instance on restoring a minimised window, but the
    // login should run once. The flag is set before the call so that a show event arriving during
    // FormShow does not repeat it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    // Login's result is not looked at, so a failed connection does not keep the launcher from
    // appearing.
    if (DataModule1) DataModule1->Login();
    showEncryption();
}

void TMainForm::showEncryption()
{
    const QString cipher = DataModule1 ? DataModule1->UniConnection1->encryption() : QString();
    const QString said = QStringLiteral("เชื่อมต่อแบบเข้ารหัส %1").arg(cipher);
    LbEncrypted->setToolTip(said);
    LbEncrypted->setAccessibleName(said);
    LbEncrypted->setVisible(!cipher.isEmpty());
    // The padlock's parent is the corner holder. Passing it again resizes it for the row with or
    // without the padlock and moves it back to the right margin.
    m_launcher->setCornerWidget(LbEncrypted->parentWidget());
}

// The launcher alone reaches the program's data module; every window it opens is handed it.
TDataModule1 &TMainForm::dataModule()
{
    // Handlers call this inside guarded, so a missing module ends the click with this message
    // before any window is built.
    if (!DataModule1) throw AppError(QStringLiteral("ยังไม่ได้เชื่อมต่อฐานข้อมูล"));
    return *DataModule1;
}

// Each tile opens a fresh window of its area, modally. Errors while creating it or loading the
// ledger's project header end the click with the default error report.

void TMainForm::BtnProjectClick()
{
    guarded(this, [&] {
        // A fresh list each time, so it always shows what the database holds now.
        TProjectForm form(dataModule(), this);
        form.exec();
    });
}

void TMainForm::BtnReceiveClick()
{
    // Both ledgers go through one helper; the member pointer tells it which form class is meant.
    guarded(this, [&] { showLedgerOfChosenProject(dataModule(), this, &TReceiveForm::receive_project_id); });
}

void TMainForm::BtnPaymentClick()
{
    guarded(this, [&] { showLedgerOfChosenProject(dataModule(), this, &TPaymentForm::payment_project_id); });
}

void TMainForm::MnCategoryClick()
{
    guarded(this, [&] {
        // A fresh list each time.
        TCategoryForm form(dataModule(), this);
        form.exec();
    });
}

void TMainForm::BtnCompanyClick()
{
    guarded(this, [&] {
        TCompanyEditForm dialog(dataModule(), this);
        // When openCompany returns false the dialog is dropped without being shown.
        if (dialog.openCompany()) dialog.exec();
    });
}

void TMainForm::BtnAboutClick()
{
    guarded(this, [this] {
        TAboutForm about(this);
        about.exec();
    });
}

void TMainForm::BtnBackupClick()
{
    // configured is read at the click, so settings changed in the connection dialog apply to the
    // next backup or restore.
    guarded(this, [&] { BackupU::backup(this, dataModule().configured, m_store); });
}

void TMainForm::BtnRestoreClick()
{
    guarded(this, [&] { BackupU::restore(this, dataModule().configured, m_store); });
}

void TMainForm::BtnConnectionClick()
{
    guarded(this, [&] {
        TDataModule1 &module = dataModule();
        // The password is read again where it is kept; one that cannot be read is typed anew.
        ConnectionConfig fill = module.configured;
        // A failure here must not block the dialog, since it is the place to repair the settings;
        // fill then keeps the configured values it was copied from.
        try {
            fill = module.configuredWithPassword();
        } catch (...) {
        }
        ConnectionConfig saved;
        bool accepted = false;
        {
            // The inner block destroys the dialog, along with the settings it holds, before the
            // module changes. saved() returns a reference into the dialog, so the result is copied
            // out while it still exists.
            ConnectionDialog dialog(fill, *m_store, this);
            accepted = dialog.exec() == QDialog::Accepted;
            if (accepted) saved = dialog.saved();
        }
        // Placed before the early return so that it also runs when the dialog was cancelled.
        Secret::release(fill.password);
        if (!accepted) return;
        // Login reads configured, so the new settings have to be in place first. They stay there
        // even if connecting fails.
        module.configured = std::move(saved);
        const bool connected = module.Login();
        // The padlock is refreshed before the failure is thrown; otherwise it would go on showing
        // the previous session's state.
        showEncryption();
        if (!connected) throw AppError(QStringLiteral("เชื่อมต่อฐานข้อมูลด้วยค่าที่บันทึกไม่ได้ โปรดตรวจการตั้งค่าอีกครั้ง"));
    });
}
