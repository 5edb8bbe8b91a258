/*
 * Builds the about dialog and shows one licence text at a time. The constructor fills two parallel
 * lists, names and file paths, first from the compiled-in notices and then from a folder beside
 * the executable. A row of the list widget is an index into both. Choosing a row reads that file
 * again into the read-only pane, so no text is kept in memory beyond the one on screen.
 */
#include "AboutU.h"

#include "DateText.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The notices compiled into the program, in the order they are listed.
const char *const kNotices[] = {"Tamsaron", "Qt", "MariaDB-Connector-C", "MinGW-runtime"};

// Decodes the file as UTF-8. A file that cannot be opened gives a null string, so a notice without
// its file shows as an empty pane and raises no error.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("เกี่ยวกับโปรแกรม"));

    // Names and paths must be appended in pairs, since a position found in one list is used in the
    // other: "Qt" is entry 1 in both, with the path ":/licenses/Qt.txt".
    for (const char *n : kNotices) {
        m_names << QString::fromLatin1(n);
        m_paths << QStringLiteral(":/licenses/%1.txt").arg(QString::fromLatin1(n));
    }
    // A Windows installation also carries the full licence texts and Qt's list of components.
    const QDir installed(QCoreApplication::applicationDirPath() + QStringLiteral("/licenses"));
    // A folder that does not exist yields no entries, which leaves just the compiled-in notices.
    for (const QFileInfo &f : installed.entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        // The compiled-in text wins over an installed file of the same name. Only the last suffix
        // is cut off, so "GPL-2.0.txt" is listed as "GPL-2.0".
        if (m_names.contains(f.completeBaseName())) continue;
        m_names << f.completeBaseName();
        m_paths << f.filePath();
    }

    auto *title = new QLabel(QStringLiteral("ระบบงาน Tamsaron"), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    const QDate built = QDate::fromString(QStringLiteral(TAMSARON_BUILD_DATE), Qt::ISODate);
    LblVersion = new QLabel(
        QStringLiteral("รุ่น %1   สร้างเมื่อ %2").arg(QStringLiteral(TAMSARON_VERSION), DateText::format(built)),
        this);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    LblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *listCaption = new QLabel(QStringLiteral("สัญญาอนุญาต"), this);
    LstLicenses = new QListWidget(this);
    LstLicenses->setObjectName(QStringLiteral("LstLicenses"));
    LstLicenses->addItems(m_names);
    LstLicenses->setAccessibleName(listCaption->text());
    listCaption->setBuddy(LstLicenses);
    MemLicense = new QPlainTextEdit(this);
    MemLicense->setObjectName(QStringLiteral("MemLicense"));
    MemLicense->setReadOnly(true);
    MemLicense->setAccessibleName(QStringLiteral("ข้อความสัญญาอนุญาต"));
    // Licence texts are laid out in fixed columns.
    MemLicense->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    MemLicense->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *buttons = new QDialogButtonBox(this);
    BtnClose = buttons->addButton(QStringLiteral("ปิด"), QDialogButtonBox::RejectRole);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *texts = new QHBoxLayout;
    texts->addWidget(LstLicenses, 1);
    texts->addWidget(MemLicense, 4);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(title);
    lay->addWidget(LblVersion);
    lay->addWidget(listCaption);
    lay->addLayout(texts, 1);
    lay->addWidget(buttons);

    // Connected before the first row is chosen, because that choice is what fills the text pane;
    // in the other order the dialog would open with the pane empty.
    connect(LstLicenses, &QListWidget::currentRowChanged, this, &TAboutForm::LstLicensesCurrentRowChanged);
    LstLicenses->setCurrentRow(0);
    const QFontMetrics fm(MemLicense->font());
    // Room for 100 columns and 30 lines of the fixed font, but at least 760 by 520: an M of 8
    // pixels gives a width of 800, while lines of 15 pixels give 450 and the height becomes 520.
    resize(qMax(760, fm.horizontalAdvance(QLatin1Char('M')) * 100), qMax(520, fm.lineSpacing() * 30));
}

QString TAboutForm::noticeText(const QString &name) const
{
    // A name that is not listed gives -1 and so an empty text.
    const int i = int(m_names.indexOf(name));
    return i < 0 ? QString() : readText(m_paths[i]);
}

void TAboutForm::LstLicensesCurrentRowChanged(int row)
{
    // The row is -1 when the list has no current item; the pane is then cleared.
    MemLicense->setPlainText(row >= 0 && row < m_names.size() ? readText(m_paths[row]) : QString());
}
