#include "Looks.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace Looks {

namespace {

// Every rule is scoped to the widget the look was applied to ("$" in the text below stands for
// *[look~="Name"]) and to its children, so looks can be mixed in one window: a "Black" grid
// inside an "Office2010Black" container keeps its own colours, since a widget's own sheet wins
// over an ancestor's.

// The launcher: a dark room for bright tiles. The tiles paint themselves.
const char *const kDarkroom = R"(
$ { background-color: #25282d; }
$ QLabel { color: #ffffff; background: transparent; }
)";

// A grid: dark header and row indicator, light rows, a dark selection that white text reads on.
// Around the rows (search panel, footer) the grid is dark too, with light captions.
const char *const kBlack = R"(
$ { background-color: #2b2d31; }
QAbstractItemView$, $ QAbstractItemView {
    background-color: #f7f7f7;
    alternate-background-color: #ebebeb;
    color: #1b1b1b;
    gridline-color: #c4c4c4;
    selection-background-color: #3d4650;
    selection-color: #ffffff;
    border: 1px solid #1b1b1b;
}
QHeaderView$::section, $ QHeaderView::section {
    background-color: #2b2d31;
    color: #ffffff;
    padding: 4px 6px;
    border: none;
    border-right: 1px solid #4a4d52;
    border-bottom: 1px solid #4a4d52;
}
$ QTableCornerButton::section { background-color: #2b2d31; border: none; }
$ QLineEdit {
    background-color: #ffffff;
    color: #1b1b1b;
    border: 1px solid #6e737a;
    padding: 3px 4px;
}
$ QLineEdit:focus { border: 1px solid #8fb8e8; }
$ QLabel { color: #e6e6e6; background: transparent; }
)";

// The list windows' layout container: dark, so its bold white captions read.
const char *const kOffice2010Black = R"(
$ { background-color: #2f3034; }
$ QLabel { color: #ffffff; background: transparent; }
$ QLabel:disabled { color: #8d9096; }
$ QLineEdit {
    background-color: #45474c;
    color: #ffffff;
    border: 1px solid #5f6269;
    padding: 3px 4px;
}
$ QLineEdit:read-only { background-color: #3a3c40; }
$ QPlainTextEdit, $ QTextEdit {
    background-color: #3a3c40;
    color: #ffffff;
    border: 1px solid #5f6269;
}
)";

// The edit dialogs' containers are light. Their captions are bold and white, so each caption
// label stands on a dark strip of its own; a label that is not a caption opts out with the
// property lookRole="plain". Spin boxes, date inputs and pick lists only get their colours: a
// framed one would lose its arrows.
const char *const kOffice2013LightGray = R"(
$ { background-color: #ececec; }
$ QLabel {
    color: #ffffff;
    background-color: #4b4f56;
    padding: 3px 8px;
    border-radius: 2px;
}
$ QLabel:disabled { color: #b9bcc1; background-color: #7b7f86; }
$ QLabel[lookRole="plain"] { color: #1b1b1b; background: transparent; padding: 0; }
$ QLineEdit, $ QPlainTextEdit, $ QTextEdit {
    background-color: #ffffff;
    color: #1b1b1b;
    border: 1px solid #a9abaf;
    padding: 2px 4px;
}
$ QLineEdit:focus, $ QPlainTextEdit:focus, $ QTextEdit:focus {
    border: 1px solid #4b4f56;
}
$ QAbstractSpinBox, $ QComboBox { background-color: #ffffff; color: #1b1b1b; }
$ QCheckBox { color: #1b1b1b; }
)";

// As above in Visual Studio's light colours: white ground, blue caption strips and selection.
// Also the project chooser's grid.
const char *const kVisualStudio2013Light = R"(
$ { background-color: #f5f6f8; }
$ QLabel {
    color: #ffffff;
    background-color: #1c4f7c;
    padding: 3px 8px;
    border-radius: 2px;
}
$ QLabel:disabled { color: #c8d3de; background-color: #7890a8; }
$ QLabel[lookRole="plain"] { color: #1e1e1e; background: transparent; padding: 0; }
$ QLineEdit, $ QPlainTextEdit, $ QTextEdit {
    background-color: #ffffff;
    color: #1e1e1e;
    border: 1px solid #ccced3;
    padding: 2px 4px;
}
$ QLineEdit:focus, $ QPlainTextEdit:focus, $ QTextEdit:focus {
    border: 1px solid #007acc;
}
$ QAbstractSpinBox, $ QComboBox { background-color: #ffffff; color: #1e1e1e; }
$ QCheckBox { color: #1e1e1e; }
QAbstractItemView$, $ QAbstractItemView {
    background-color: #ffffff;
    alternate-background-color: #f2f4f7;
    color: #1e1e1e;
    gridline-color: #e0e3e8;
    selection-background-color: #007acc;
    selection-color: #ffffff;
    border: 1px solid #ccced3;
}
QHeaderView$::section, $ QHeaderView::section {
    background-color: #eeeef2;
    color: #1e1e1e;
    padding: 4px 6px;
    border: none;
    border-right: 1px solid #ccced3;
    border-bottom: 1px solid #ccced3;
}
$ QTableCornerButton::section { background-color: #eeeef2; border: none; }
)";

// Flat buttons and inputs: white faces, thin grey frames, a blue frame on hover and focus; a
// disabled input is grey.
// Spin boxes, date inputs and pick lists keep their native frames, which draw their arrows.
const char *const kMetropolis = R"(
QPushButton$, $ QPushButton {
    background-color: #ffffff;
    color: #202020;
    border: 1px solid #a6a6a6;
    padding: 4px 12px;
}
QPushButton$:hover, $ QPushButton:hover { background-color: #e5f1fb; border-color: #1e7ac8; }
QPushButton$:pressed, $ QPushButton:pressed { background-color: #c7e0f6; border-color: #1e7ac8; }
QPushButton$:focus, $ QPushButton:focus { border: 2px solid #1e7ac8; padding: 3px 11px; }
QPushButton$:disabled, $ QPushButton:disabled { color: #9a9a9a; border-color: #d0d0d0; }
QLineEdit$, $ QLineEdit, QPlainTextEdit$, $ QPlainTextEdit {
    background-color: #ffffff;
    color: #202020;
    border: 1px solid #a6a6a6;
    padding: 2px 4px;
}
QLineEdit$:focus, $ QLineEdit:focus, QPlainTextEdit$:focus, $ QPlainTextEdit:focus { border-color: #1e7ac8; }
QLineEdit$:disabled, $ QLineEdit:disabled, QPlainTextEdit$:disabled, $ QPlainTextEdit:disabled {
    background-color: #ececec;
    color: #808080;
}
QAbstractSpinBox$, $ QAbstractSpinBox, QComboBox$, $ QComboBox { background-color: #ffffff; color: #202020; }
)";

// The tool panel's entries: a pale blue panel, navy entries, blue hover and focus.
const char *const kBlue = R"(
$ { background-color: #dae6f5; }
$ QLabel { color: #15428b; background: transparent; }
QToolButton$, $ QToolButton, QPushButton$, $ QPushButton {
    background-color: transparent;
    color: #15428b;
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 4px;
}
QToolButton$:hover, $ QToolButton:hover, QPushButton$:hover, $ QPushButton:hover {
    background-color: #c3d9f3;
    border-color: #7da2ce;
}
QToolButton$:pressed, $ QToolButton:pressed, QPushButton$:pressed, $ QPushButton:pressed {
    background-color: #a3c4ec;
    border-color: #5b87c2;
}
QToolButton$:focus, $ QToolButton:focus, QPushButton$:focus, $ QPushButton:focus {
    border: 1px solid #15428b;
}
QToolButton$:disabled, $ QToolButton:disabled, QPushButton$:disabled, $ QPushButton:disabled {
    color: #8aa0bd;
}
)";

const QHash<QString, const char *> &sheets()
{
    static const QHash<QString, const char *> all{
        {QStringLiteral("Darkroom"), kDarkroom},
        {QStringLiteral("Black"), kBlack},
        {QStringLiteral("Office2010Black"), kOffice2010Black},
        {QStringLiteral("Office2013LightGray"), kOffice2013LightGray},
        {QStringLiteral("VisualStudio2013Light"), kVisualStudio2013Light},
        {QStringLiteral("Metropolis"), kMetropolis},
        {QStringLiteral("Blue"), kBlue},
    };
    return all;
}

const char *const kProperty = "look";

} // namespace

QString styleSheet(const QString &lookName)
{
    const char *text = sheets().value(lookName, nullptr);
    if (!text) return QString();
    QString sheet = QString::fromUtf8(text).trimmed();
    // "QPushButton$" is the widget itself when it is a push button, "$ QPushButton" a child.
    sheet.replace(QLatin1String("$ "), QStringLiteral("*[look~=\"%1\"] ").arg(lookName));
    sheet.replace(QLatin1Char('$'), QStringLiteral("[look~=\"%1\"]").arg(lookName));
    return sheet;
}

QStringList names()
{
    QStringList n = sheets().keys();
    n.sort();
    return n;
}

void apply(QWidget *widget, const QString &lookName)
{
    const QString sheet = styleSheet(lookName);
    if (!widget || sheet.isEmpty()) return;
    QStringList marks = widget->property(kProperty).toStringList();
    if (!marks.contains(lookName)) marks.append(lookName);
    widget->setProperty(kProperty, marks);
    // Plain QWidget subclasses paint a style sheet background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(widget->styleSheet() + QLatin1Char('\n') + sheet);
}

QString familyWithThai(const QString &family)
{
    const auto both = [](const QString &f) {
        const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(f);
        return ws.contains(QFontDatabase::Thai) && ws.contains(QFontDatabase::Latin);
    };
    if (QFontDatabase::hasFamily(family) &&
        QFontDatabase::writingSystems(family).contains(QFontDatabase::Thai))
        return family;
    for (const char *known : {"Leelawadee UI", "Leelawadee", "Loma", "Garuda", "Waree", "Norasi"}) {
        const QString f = QString::fromLatin1(known);
        if (QFontDatabase::hasFamily(f) && both(f)) return f;
    }
    for (const QString &f : QFontDatabase::families(QFontDatabase::Thai)) {
        if (both(f)) return f;
    }
    return family;
}

void useFontWithThai()
{
#ifdef Q_OS_WIN
    const QString family = familyWithThai(QStringLiteral("Tahoma"));
    if (family == QLatin1String("Tahoma")) return;
    QFont f = QGuiApplication::font();
    f.setFamily(family);
    QGuiApplication::setFont(f);
#endif
}

QFont tahoma(int pixels, bool bold)
{
#ifdef Q_OS_WIN
    static const QString family = familyWithThai(QStringLiteral("Tahoma"));
#else
    // Linux's font configuration finds Thai letters for a "Tahoma" it does not have.
    static const QString family = QStringLiteral("Tahoma");
#endif
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace Looks
