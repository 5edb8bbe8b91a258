#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

// A step waiting for the next modal window of its type. ran() tells whether it ran; when the
// handle goes, a step still waiting is given up, so it can never act on a later test's window.
class ModalStep
{
public:
    struct State
    {
        bool ran = false;
        bool stopped = false;
    };

    ModalStep() = default;
    explicit ModalStep(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ModalStep(ModalStep &&) = default;
    ModalStep &operator=(ModalStep &&other) noexcept
    {
        stop();
        m_state = std::move(other.m_state);
        return *this;
    }
    ~ModalStep() { stop(); }

    bool ran() const { return m_state && m_state->ran; }
    // Gives up waiting (for a window that must not come).
    void stop()
    {
        if (m_state) m_state->stopped = true;
    }

private:
    std::shared_ptr<State> m_state;
};

namespace ModalDriverDetail {
template <class W>
void poll(std::function<void(W &)> step, std::shared_ptr<ModalStep::State> state, int triesLeft)
{
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [step = std::move(step), state, triesLeft] {
        if (state->stopped) return;
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            state->ran = true;
            step(*w);
            return;
        }
        if (triesLeft > 0)
            poll<W>(step, state, triesLeft - 1);
        else
            qWarning("no modal %s came up", W::staticMetaObject.className());
    });
}
} // namespace ModalDriverDetail

// Acts on the next modal window of type W once it is up: something the test triggers opens it
// with exec(), and the step runs inside that modal loop (it normally closes the window).
template <class W> [[nodiscard]] ModalStep whenModal(std::function<void(W &)> step)
{
    auto state = std::make_shared<ModalStep::State>();
    ModalDriverDetail::poll<W>(std::move(step), state, 500);
    return ModalStep(state);
}

// The dialog's result and whether the step ran inside it.
struct Driven
{
    int result;
    bool ran;
};

// Runs the dialog modally with a step acting on it from inside its loop.
template <class D> [[nodiscard]] Driven execDriven(D &dialog, std::function<void(D &)> step)
{
    const ModalStep s = whenModal<D>(std::move(step));
    const int result = dialog.exec();
    return {result, s.ran()};
}
