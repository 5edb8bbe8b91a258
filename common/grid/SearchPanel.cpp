#include "SearchPanel.h"

#include "TableModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

GridFilter::GridFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

void GridFilter::setSearchText(const QString &text)
{
    const QString t = text.trimmed().normalized(QString::NormalizationForm_C);
    if (t == m_text) return;
    m_text = t;
    // Amounts and numbers show only digits, separators and a minus: a search with any other
    // character cannot match them, so they need not be formatted for it.
    const QLocale locale;
    m_numeric = !t.isEmpty();
    for (const QChar c : t) {
        if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char(',') &&
            !locale.groupSeparator().contains(c) && !locale.decimalPoint().contains(c)) {
            m_numeric = false;
            break;
        }
    }
    // Digits with at most one decimal point (and a minus) are a number a clerk types for an amount.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+([.][0-9]*)?$"));
    QString typed = t;
    if (locale.decimalPoint() != QLatin1String("."))
        typed.replace(locale.decimalPoint(), QStringLiteral("."));
    m_number = number.match(typed).hasMatch();
    m_value = m_number ? Money::parse(QLatin1StringView(typed.toLatin1())) : std::nullopt;
    // A shown date is digits and slashes only.
    m_dateLike = std::all_of(t.cbegin(), t.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/');
    });
    // One layout change for the whole pass: re-filtering row range by row range sends a removal
    // signal for every run of hidden rows, and the row header does work on the whole list for each.
    invalidate();
}

bool GridFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_text.isEmpty()) return true;
    // The filter only ever stands over its grid's table model.
    Q_ASSERT(qobject_cast<const TableModel *>(sourceModel()));
    const auto *table = static_cast<const TableModel *>(sourceModel());
    const int columns = table->columnCount(sourceParent);
    // Digits, separators and a minus have no case, so a search made only of them matches
    // exactly the same texts with the quicker exact comparison.
    const Qt::CaseSensitivity cs = m_numeric ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int c = 0; c < columns; ++c) {
        switch (table->fieldType(c)) {
        case FieldType::Money:
        case FieldType::Integer:
        case FieldType::BigInt:
            if (!m_numeric) continue;
            break;
        case FieldType::Date:
            if (!m_dateLike) continue;
            break;
        case FieldType::Text:
            break;
        }
        if (table->shownTextContains(sourceRow, c, m_text, cs)) return true;
        if (m_number && table->fieldType(c) == FieldType::Money &&
            table->amountMatches(sourceRow, c, m_text, m_value))
            return true;
    }
    return false;
}

SearchPanel::SearchPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_label = new QLabel(QStringLiteral("ค้นหา"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("SearchText"));
    m_edit->setPlaceholderText(QStringLiteral("พิมพ์ข้อความที่ต้องการค้นหา"));
    m_edit->setClearButtonEnabled(true);
    m_label->setBuddy(m_edit);
    layout->addWidget(m_label);
    layout->addWidget(m_edit, 1);

    m_timer.setSingleShot(true);
    m_timer.setInterval(DelayMs);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { m_timer.start(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { Q_EMIT searchRequested(text()); });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        m_timer.stop();
        Q_EMIT searchRequested(text());
    });
    m_edit->installEventFilter(this);
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_edit->text().isEmpty()) {
            if (event->type() == QEvent::KeyPress) {
                m_edit->clear();
                m_timer.stop();
                Q_EMIT searchRequested(QString());
            }
            // Taken here, so the window does not close on it.
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString SearchPanel::text() const
{
    return m_edit->text();
}
