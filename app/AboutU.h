#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "เกี่ยวกับโปรแกรม", opened from the launcher: the program's name, version and build date, and
// the licence of the program and of every library of others it ships, each text readable in
// full.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    // The notices listed: the program's own first, then the libraries', then the full licence
    // texts a Windows installation carries in its "licenses" folder.
    QStringList noticeNames() const { return m_names; }
    // The text of a listed notice.
    QString noticeText(const QString &name) const;

    QLabel *LblVersion;
    QListWidget *LstLicenses;
    QPlainTextEdit *MemLicense;
    QPushButton *BtnClose;

private:
    void LstLicensesCurrentRowChanged(int row);

    QStringList m_names;
    QStringList m_paths;
};
