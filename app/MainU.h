#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QMainWindow>

#include <memory>

enum class Icon;

class CredentialStore;
class QLabel;
class QPushButton;

// One tile of the launcher: a real push button (keyboard, accessibility) painted as a coloured
// square with a 64 x 64 picture and its text.
class TileButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Size { Regular, ExtraLarge };

    TileButton(const QString &name, const QString &text, Size size, const QColor &color, Icon icon,
               QWidget *parent = nullptr);

    Size tileSize() const { return m_size; }
    QColor color() const { return m_color; }
    // Text centred in the tile instead of at its lower left.
    void setTextCentred(bool centred);
    bool textCentred() const { return m_centred; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Size m_size;
    QColor m_color;
    bool m_centred = false;
};

// The tile launcher filling the main window: the title, then the groups of tiles side by side.
class TileLauncher : public QWidget
{
    Q_OBJECT
public:
    explicit TileLauncher(const QString &title, QWidget *parent = nullptr);

    // Starts a new group at the right of the previous one.
    void addGroup();
    // Adds a tile to the last group; tiles of a group fill two rows column by column.
    void addTile(TileButton *tile);

    QList<QList<TileButton *>> groups() const { return m_groups; }
    // A small widget kept in the top right corner, away from the tiles.
    void setCornerWidget(QWidget *widget);
    QLabel *titleLabel() const { return m_title; }

    // The tile colour and text colour the launcher gives a tile without colours of its own.
    static QColor defaultTileColor();
    static QColor defaultTextColor();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QLabel *m_title;
    QWidget *m_corner = nullptr;
    QList<QList<TileButton *>> m_groups;
};

class TDataModule1;

// The launcher: a maximised window of four tiles, one per area of work.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // The connection button keeps passwords in the given store (the system's when none is given).
    explicit TMainForm(QWidget *parent = nullptr, CredentialStore *store = nullptr);
    ~TMainForm() override;

    TileLauncher *launcher() const { return m_launcher; }

public Q_SLOTS:
    void BtnProjectClick();
    void BtnReceiveClick();
    void BtnPaymentClick();
    void MnCategoryClick();
    // Opens the connection dialog filled with the settings in use; what it saves is used at
    // once, through Login (a changed server, port, user or password opens a new session).
    void BtnCompanyClick();
    void BtnConnectionClick();
    // "เกี่ยวกับโปรแกรม": the version, the build date and the licences.
    void BtnAboutClick();
    // A backup of the database into a file the user picks, and a restore from one (BackupU).
    void BtnBackupClick();
    void BtnRestoreClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QPushButton *cornerButton(const QString &name, const QString &text);
    void FormShow();
    // The lock beside the connection button shows while the session is encrypted.
    void showEncryption();
    // The program's data module; throws AppError while there is none.
    static TDataModule1 &dataModule();

    TileLauncher *m_launcher;
    TileButton *BtnProject;
    TileButton *BtnReceive;
    TileButton *BtnPayment;
    TileButton *MnCategory;
    QPushButton *BtnCompany;
    QPushButton *BtnConnection;
    QPushButton *BtnAbout;
    QLabel *LbEncrypted;
    QPushButton *BtnBackup;
    QPushButton *BtnRestore;
    std::unique_ptr<CredentialStore> m_ownStore;
    CredentialStore *m_store;
    bool m_shown = false;
};
