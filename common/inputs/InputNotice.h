#pragma once

#include <QLabel>
#include <QTimer>

// A note at an input: why a keystroke was refused or text was cut. Unlike a tooltip it stays
// while the clerk types on, so a refused key is never missed; it sits above the input, covering
// neither the buttons below nor anything a click is meant for, and lets every click through.
class InputNotice : public QLabel
{
public:
    // Says the text at the input, in the input's one notice.
    static void showAt(QWidget *input, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit InputNotice(QWidget *input);
    void say(const QString &text);

    QWidget *m_input;
    QTimer m_timer;
};
