#include "platform/Command.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Events are handled at most this often. A wait slice (platform/Wait.cpp), the work between
// two calls and the time the system gives to other programs come on top, and the window must
// still repaint within 50 ms; handling no events costs a few microseconds.
constexpr auto kPumpInterval = std::chrono::milliseconds(10);
// After a command left by Escape, a second press within this time belongs to the same leave;
// a held key's repeats (which begin after up to 660 ms on X) to the longer one.
constexpr auto kSecondEscape = std::chrono::milliseconds(500);
constexpr auto kEscapeRepeat = std::chrono::milliseconds(1000);

// When a key was pressed, in the window system's milliseconds (QInputEvent::timestamp). Whether
// a second Escape belongs to a leave is told by the presses' own times, so a loaded machine that
// handles them late decides as the user pressed them, and a test gives its presses their times.
using PressTime = quint64;

PressTime PressTimeOf(const QEvent* event) {
    return static_cast<const QKeyEvent*>(event)->timestamp();
}

std::chrono::milliseconds Between(PressTime earlier, PressTime later) {
    // The window systems' press clocks are 32 bits wide: they wrap after 49 days.
    return std::chrono::milliseconds(static_cast<std::uint32_t>(later - earlier));
}

// What the user does to a window, as opposed to what the program or the system does to it.
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return event->spontaneous();  // the close box, not the program closing a window
        default:
            return event->isInputEvent();
    }
}

bool IsEscape(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Swallows input to the windows that were open when the command began; boxes the command
// opens get the normal cursor while they show.
class InputBlocker : public QObject {
public:
    InputBlocker() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            m_blocked.emplace_back(window);
        }
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override {
        qApp->removeEventFilter(this);
        for (int i = 0; i < m_arrowCursors; ++i) {
            QApplication::restoreOverrideCursor();
        }
    }

    // Whether `window` was open when the command began.
    bool Blocks(const QWidget* window) const {
        return std::any_of(m_blocked.begin(), m_blocked.end(),
                           [window](const QPointer<QWidget>& w) { return w.data() == window; });
    }

    std::vector<QPointer<QWidget>> BlockedWindows() const { return m_blocked; }

    // A close the user asked for while the command could be left, to carry out at its end.
    QPointer<QWidget> m_closeAfter;
    // The last Escape that left the command or came after it had been left.
    std::optional<PressTime> m_lastEscape;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (IsUserInput(event)) {
            QWidget* blocked = BlockedWindow(target);
            if (blocked != nullptr && (IsEscape(event) || event->type() == QEvent::Close)) {
                Leave(blocked, event->type() == QEvent::Close);
                if (IsEscape(event) && LeaveRequested()) {
                    m_lastEscape = PressTimeOf(event);
                }
            }
            return blocked != nullptr;
        }
        TrackNewDialog(target, event);
        return false;
    }

private:
    void Leave(QWidget* window, bool close);

    // The window, open when the command began, that `target` belongs to; null for others.
    QWidget* BlockedWindow(QObject* target) const {
        QWidget* window = nullptr;
        if (auto* widget = qobject_cast<QWidget*>(target)) {
            window = widget->window();
        }
        for (const QPointer<QWidget>& blocked : m_blocked) {
            if (blocked == nullptr) {
                continue;
            }
            if (blocked == window ||
                (target->isWindowType() && blocked->windowHandle() == target)) {
                return blocked;
            }
        }
        return nullptr;
    }

    bool IsBlocked(QObject* target) const { return BlockedWindow(target) != nullptr; }

    void TrackNewDialog(QObject* target, QEvent* event) {
        auto* widget = qobject_cast<QWidget*>(target);
        if (widget == nullptr || !widget->isWindow() || widget->windowType() != Qt::Dialog ||
            IsBlocked(target)) {
            return;
        }
        if (event->type() == QEvent::Show) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            ++m_arrowCursors;
        } else if (event->type() == QEvent::Hide && m_arrowCursors > 0) {
            QApplication::restoreOverrideCursor();
            --m_arrowCursors;
        }
    }

    std::vector<QPointer<QWidget>> m_blocked;
    int m_arrowCursors = 0;
};

// After a command that Escape left: a second Escape that follows at once (a double press, or
// the key held down) is part of the same leave. Reaching the now idle dialog, it would close it,
// and the exit's question would follow with OK as its default. The grace ends with the first
// Escape that comes after it, which goes on as a press of its own.
class EscapeGrace : public QObject {
public:
    EscapeGrace(std::vector<QPointer<QWidget>> windows, PressTime lastEscape)
        : QObject(qApp), m_windows(std::move(windows)), m_lastEscape(lastEscape) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!IsEscape(event) || !ToOneOfTheWindows(target)) {
            return false;
        }
        const bool repeat = static_cast<const QKeyEvent*>(event)->isAutoRepeat();
        const PressTime pressed = PressTimeOf(event);
        if (Between(m_lastEscape, pressed) >= (repeat ? kEscapeRepeat : kSecondEscape)) {
            qApp->removeEventFilter(this);
            deleteLater();
            return false;
        }
        if (repeat) {
            m_lastEscape = pressed;  // the key is still down: only its release ends the leave
        }
        return true;
    }

private:
    bool ToOneOfTheWindows(QObject* target) const {
        auto* widget = qobject_cast<QWidget*>(target);
        return widget != nullptr &&
               std::any_of(m_windows.begin(), m_windows.end(),
                           [widget](const QPointer<QWidget>& w) { return w == widget->window(); });
    }

    std::vector<QPointer<QWidget>> m_windows;
    PressTime m_lastEscape;
};

struct CommandState {
    int depth = 0;
    int boxes = 0;
    Leaving leaving = Leaving::never;
    Clock::time_point lastPump;
    InputBlocker* blocker = nullptr;
    QPointer<EscapeGrace> grace;  // of the last command that Escape left
    std::vector<std::function<void()>> deferred;
};

CommandState& State() {
    static CommandState state;
    return state;
}

bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void InputBlocker::Leave(QWidget* window, bool close) {
    if (State().leaving == Leaving::never) {
        return;
    }
    RequestLeave();
    if (close) {
        m_closeAfter = window;
    }
}

// After the whole command: the handler that opened the busy mode has returned, so the window
// shows its outcome before a deferred close or question.
void RunAfterCommand(std::function<void()> work) {
    if (QCoreApplication::instance() == nullptr) {
        work();
        return;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(work));
}

void Begin(CommandState& state) {
    state.lastPump = Clock::now();
    if (HaveWidgets()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        state.blocker = new InputBlocker;
    }
    SetWaitIdleHook(&KeepWindowAlive);
}

// Each deferred task looks again when its turn comes: a box may still be open, or an earlier
// task may have opened one.
void RunDeferred(CommandState& state, const QPointer<QWidget>& closeAfter = {}) {
    std::vector<std::function<void()>> tasks = std::exchange(state.deferred, {});
    if (closeAfter == nullptr && tasks.empty()) {
        return;
    }
    RunAfterCommand([closeAfter, tasks = std::move(tasks)] {
        if (closeAfter != nullptr) {
            closeAfter->close();
        }
        for (const std::function<void()>& task : tasks) {
            RunWhenIdle(task);
        }
    });
}

void End(CommandState& state) {
    SetWaitIdleHook(nullptr);
    ClearLeaveRequest();
    QPointer<QWidget> closeAfter;
    if (state.blocker != nullptr) {
        closeAfter = state.blocker->m_closeAfter;
        if (state.blocker->m_lastEscape) {
            delete state.grace;  // a later leave's grace takes over
            state.grace =
                new EscapeGrace(state.blocker->BlockedWindows(), *state.blocker->m_lastEscape);
        }
        delete state.blocker;
        state.blocker = nullptr;
        QApplication::restoreOverrideCursor();
    }
    RunDeferred(state, closeAfter);
}

}  // namespace

BusyScope::BusyScope(Leaving leaving) : m_outerLeaving(State().leaving) {
    CommandState& state = State();
    state.leaving = leaving;
    if (state.depth++ == 0) {
        Begin(state);
    }
}

BusyScope::~BusyScope() {
    CommandState& state = State();
    state.leaving = m_outerLeaving;
    if (--state.depth == 0) {
        End(state);
    }
}

NotLeavable::NotLeavable() : m_outerLeaving(State().leaving) {
    State().leaving = Leaving::never;
}

NotLeavable::~NotLeavable() {
    State().leaving = m_outerLeaving;
}

void KeepWindowAlive() {
    CommandState& state = State();
    if (state.depth == 0) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now - state.lastPump < kPumpInterval || QCoreApplication::instance() == nullptr) {
        return;
    }
    state.lastPump = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool IsBusy() {
    return State().depth > 0;
}

bool LeaveForEndOfSession() {
    if (!IsBusy() || State().leaving != Leaving::byUserOrEndOfSession) {
        return false;
    }
    RequestLeave();
    return true;
}

BoxScope::BoxScope() {
    ++State().boxes;
}

BoxScope::~BoxScope() {
    CommandState& state = State();
    if (--state.boxes == 0 && state.depth == 0) {
        RunDeferred(state);
    }
}

bool CommandUnderWay() {
    return IsBusy() || BoxOpen();
}

bool BoxOpen() {
    return State().boxes > 0;
}

bool MayStartCommand(const void* window) {
    const CommandState& state = State();
    if (state.depth == 0) {
        return true;
    }
    return state.blocker != nullptr && !state.blocker->Blocks(static_cast<const QWidget*>(window));
}

void RunWhenIdle(std::function<void()> task) {
    if (!CommandUnderWay()) {
        task();
        return;
    }
    State().deferred.push_back(std::move(task));
}
