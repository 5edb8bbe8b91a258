#pragma once

// The inputs bound to a dataset's fields and what they share; each input in a file pair of its own.
#include "BoundInput.h"
#include "DbCheckBox.h"
#include "DbDateEdit.h"
#include "DbLookupCombo.h"
#include "DbMemo.h"
#include "DbMoneyEdit.h"
#include "DbTextEdit.h"
#include "FieldLink.h"

#include <QString>
#include <QStringView>
#include <functional>

class QAbstractButton;
class QWidget;

namespace Inputs {
// Draws a disabled input in the normal window colours, so that it reads as plain text.
void drawDisabledAsNormal(QWidget *input);
// Calls finishEditing on every bound input under the widget.
void finishEditingAll(QWidget *root);
// Calls checkText on the bound inputs under the widget until one fails; false when one did.
bool checkAll(QWidget *root);
// A button that leaves an input without its check on leaving: one that checks the inputs itself
// (a save) or discards what they hold (a cancel).
void skipChecksOnLeaving(QWidget *button);
// Whether the widget is such a button.
bool skipsChecks(const QWidget *widget);
// Enter (or the keypad's Enter) on the widget, while it has the focus, runs the action once per
// press (not again while the key repeats) and goes no further.
void onEnter(QWidget *widget, std::function<void()> action);
// Enter on the button, while it has the focus, presses it; no button is a dialog's default.
void clickOnEnter(QAbstractButton *button);
// The caption of an input: its accessible name, else the text of the label it is the buddy of
// (without the mnemonic mark and a trailing colon).
QString captionOf(const QWidget *input);

// Text limits count characters as the database does: code points of utf8mb4, a Thai mark or an
// emoji being one each. Text is cut only between two characters as shown (never inside a
// surrogate pair or a letter with its marks).
int codePoints(QStringView text);
// `edited` is `before` with something typed or pasted. When it holds more than `limit` code
// points, the added part is cut to fit and the rest stays as it was; *cursor is set to the end
// of what was kept. Returns `edited` itself when it fits.
QString fitEdit(const QString &before, const QString &edited, int limit, int *cursor);
// Said when typed or pasted text was cut to fit its field.
QString textCutMessage(int limit);
} // namespace Inputs
