#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text key by key, as a person does: ASCII through its keys, a line break as Return, and
// every other character (Thai) as a key event carrying it (QTest::keyClicks knows only ASCII).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(w, Qt::Key_Return);
        else if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
