#include "platform/Busy.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/Wait.h"

namespace {

using Clock = std::chrono::steady_clock;
// Events are handled at most this often. A wait slice (platform/Wait.cpp), the work between
// two calls and the time the system gives to other programs come on top, and the window must
// still repaint within 50 ms; handling no events costs a few microseconds.
constexpr auto kPumpInterval = std::chrono::milliseconds(10);

bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return event->spontaneous();  // the close box, not the program closing a window
        default:
            return false;
    }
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

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (IsUserInput(event)) {
            return IsBlocked(target);
        }
        TrackNewDialog(target, event);
        return false;
    }

private:
    bool IsBlocked(QObject* target) const {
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
                return true;
            }
        }
        return false;
    }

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

struct BusyState {
    int depth = 0;
    Clock::time_point lastPump;
    InputBlocker* blocker = nullptr;
    std::vector<std::function<void()>> deferred;
};

BusyState& State() {
    static BusyState state;
    return state;
}

bool HaveWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void Begin(BusyState& state) {
    state.lastPump = Clock::now();
    if (HaveWidgets()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        state.blocker = new InputBlocker;
    }
    SetWaitIdleHook(&KeepWindowAlive);
}

void End(BusyState& state) {
    SetWaitIdleHook(nullptr);
    if (state.blocker != nullptr) {
        delete state.blocker;
        state.blocker = nullptr;
        QApplication::restoreOverrideCursor();
    }
    std::vector<std::function<void()>> tasks = std::exchange(state.deferred, {});
    for (const std::function<void()>& task : tasks) {
        task();
    }
}

}  // namespace

BusyScope::BusyScope() {
    BusyState& state = State();
    if (state.depth++ == 0) {
        Begin(state);
    }
}

BusyScope::~BusyScope() {
    BusyState& state = State();
    if (--state.depth == 0) {
        End(state);
    }
}

void KeepWindowAlive() {
    BusyState& state = State();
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

void RunWhenIdle(std::function<void()> task) {
    if (!IsBusy()) {
        task();
        return;
    }
    State().deferred.push_back(std::move(task));
}
