// A command's life on the window's thread, in one place: the busy mode that holds off the
// user's input while it runs, the way to leave it, what waits for its end, and the guard that
// reports its failure.
//
// While a BusyScope lives the application shows the busy cursor and ignores the user's input
// to the windows that were open when it began (boxes opened meanwhile work as usual). Long
// loops call KeepWindowAlive, which lets the windows paint now and then. It does not run the
// work elsewhere.
//
// A command may allow the user to leave it: Escape, the close box and the window manager's
// Close (Alt+F4) then ask it to stop (RequestLeave: the waits of platform/Wait.h return at
// once, and the command checks LeaveRequested). Escape only stops the command; a close asked
// for meanwhile is carried out once the command has ended, as if the window had been closed
// then. A second Escape right after a leave (a double press, a held key) is part of it, so it
// does not go on to close the now idle window.
//
// Implemented in platform/Command.cpp (the leave request, which the Qt-free process code
// reads) and platform/qt/Command.cpp (the busy mode, the input blocker, what is under way).
// The window side runs every command through the guard of platform/qt/HandlerGuard.h, which
// reports its failure; it has a header of its own because its box is itself a command.
#pragma once

#include <functional>

enum class Leaving {
    never,                 // every press waits for the end of the command
    byUser,                // Escape and the close box end it; the end of the session waits
    byUserOrEndOfSession,  // the same, and a stop signal or log-out ends it too
};

class BusyScope {
public:
    explicit BusyScope(Leaving leaving = Leaving::never);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Leaving m_outerLeaving;
};

// A part of a running command that cannot be left, such as a question it asks: Escape there
// answers the box instead of leaving the command, and a log-out waits for the answer. The
// command's own way out is back when the scope ends.
class NotLeavable {
public:
    NotLeavable();
    ~NotLeavable();
    NotLeavable(const NotLeavable&) = delete;
    NotLeavable& operator=(const NotLeavable&) = delete;

private:
    Leaving m_outerLeaving;
};

// Cheap enough to call per row: it handles pending events at most every 10 milliseconds, and
// only while busy.
void KeepWindowAlive();

bool IsBusy();

// The leave request: set by the window side when the running command is to be left, cleared
// when it has ended.
void RequestLeave();
bool LeaveRequested();
void ClearLeaveRequest();

// What the waits of platform/Wait.h call between their slices: while busy, the window side
// installs KeepWindowAlive here, so a command blocked in a wait still lets the windows paint.
// Null removes it; without one the waits block plainly (no window yet, a test without one).
using WaitIdleHook = void (*)();
void SetWaitIdleHook(WaitIdleHook hook);
WaitIdleHook CurrentWaitIdleHook();

// For a stop signal or a log-out that arrives while busy: asks the running command to stop
// when it allows that. True when it was asked (the answer to the request then follows the
// command's end, like every deferred request).
bool LeaveForEndOfSession();

// A box, file dialog or question of ours: a command is under way for as long as it shows,
// although no BusyScope may hold off the input (the box itself needs it).
class BoxScope {
public:
    BoxScope();
    ~BoxScope();
    BoxScope(const BoxScope&) = delete;
    BoxScope& operator=(const BoxScope&) = delete;
};

// While busy, and while any box, file dialog or question of ours is open.
bool CommandUnderWay();
// While any box, file dialog or question of ours is open.
bool BoxOpen();

// Whether a press in `window` (its QWidget, as CWnd::GetSafeHwnd gives it) may run its handler
// now: not while a command runs that began before the window opened. A window that the running
// command opened itself works as usual. A press reaches the window side from a click, a key, a
// shortcut or an accessibility action alike (the last without any input event the busy mode
// could hold off), so every press asks this at its one door (RunPress, platform/qt/HandlerGuard.h).
bool MayStartCommand(const void* window);

// Runs `task` at once when no command is under way; else once the whole command has ended
// (the handler that opened the busy mode has returned, so the window is up to date first) and
// every box of ours has closed. For requests that must not be answered in the middle of a
// command, such as the end of the session or a report that arrives meanwhile.
void RunWhenIdle(std::function<void()> task);
