#include "Inputs.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {
// The property of a button that leaves an input without the check on leaving.
const char *const kSkipsChecks = "tamsaronSkipsInputChecks";
} // namespace

namespace Inputs {

bool checkAll(QWidget *root)
{
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *input = dynamic_cast<BoundInput *>(w); input && w->isVisible() && !input->checkText())
            return false;
    }
    return true;
}

namespace {
class EnterFilter : public QObject
{
public:
    EnterFilter(QWidget *widget, std::function<void()> action) : QObject(widget), m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        if (!key->isAutoRepeat()) m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};
} // namespace

void onEnter(QWidget *widget, std::function<void()> action)
{
    new EnterFilter(widget, std::move(action));
}

void clickOnEnter(QAbstractButton *button)
{
    onEnter(button, [button] {
        if (button->isEnabled() && button->isVisible()) button->click();
    });
}

void skipChecksOnLeaving(QWidget *button)
{
    button->setProperty(kSkipsChecks, true);
}

bool skipsChecks(const QWidget *widget)
{
    return widget->property(kSkipsChecks).toBool();
}

QString captionOf(const QWidget *input)
{
    if (!input->accessibleName().isEmpty()) return input->accessibleName();
    const auto labels = input->window()->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() != input) continue;
        QString t = label->text();
        t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        t = t.trimmed();
        if (t.endsWith(QLatin1Char(':'))) t.chop(1);
        return t.trimmed();
    }
    return QString();
}

void drawDisabledAsNormal(QWidget *input)
{
    QPalette p = input->palette();
    for (const auto role :
         {QPalette::Text, QPalette::WindowText, QPalette::Base, QPalette::Window, QPalette::Button,
          QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    }
    input->setPalette(p);
    // Style sheets of a look draw disabled inputs themselves; this property lets them tell.
    input->setProperty("plainText", true);
}

int codePoints(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return n;
}

namespace {

// The longest start of the text that ends at a character boundary at or after `from` and has at
// most `limit` code points; -1 when none does.
qsizetype fittingEnd(const QString &text, qsizetype from, qsizetype to, int limit)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype best = from == 0 ? 0 : -1;
    int count = 0;
    qsizetype previous = 0;
    for (qsizetype b = boundaries.toNextBoundary(); b != -1 && b <= to; b = boundaries.toNextBoundary()) {
        count += codePoints(QStringView(text).mid(previous, b - previous));
        previous = b;
        if (count > limit) break;
        if (b >= from) best = b;
    }
    return best;
}

} // namespace

QString fitEdit(const QString &before, const QString &edited, int limit, int *cursor)
{
    *cursor = int(edited.size());
    if (limit <= 0 || codePoints(edited) <= limit) return edited;
    // What stayed in front of and behind the change.
    const qsizetype shorter = qMin(before.size(), edited.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == edited[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;
    const QString kept = edited.right(tail);
    const int room = limit - codePoints(kept);
    const qsizetype end = room < 0 ? -1 : fittingEnd(edited, head, edited.size() - tail, room);
    if (end < 0 && codePoints(before) <= limit) {
        // Nothing of the change fits (a mark typed after the last letter that fits): the text
        // stays as it was.
        *cursor = int(head);
        return before;
    }
    if (end < 0) {
        // Even the text around the change is too long (one loaded longer than its field): the
        // whole text is cut from the end.
        const qsizetype whole = fittingEnd(edited, 0, edited.size(), limit);
        *cursor = int(whole);
        return edited.left(whole);
    }
    *cursor = int(end);
    return edited.left(end) + kept;
}

QString textCutMessage(int limit)
{
    return QStringLiteral("ข้อความยาวเกิน %1 ตัวอักษร ส่วนที่เกินถูกตัดออกแล้ว").arg(limit);
}

void finishEditingAll(QWidget *root)
{
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *b = dynamic_cast<BoundInput *>(w)) b->finishEditing();
    }
}

} // namespace Inputs
