// A long command on the window's thread: while a BusyScope lives the application shows the
// busy cursor and ignores the user's input to the windows that were open when it began
// (message boxes opened meanwhile work as usual). Long loops call KeepWindowAlive, which lets
// the windows paint now and then. It does not run the work elsewhere.
//
// A command may allow the user to leave it: Escape, the close box and the window manager's
// Close (Alt+F4) then ask it to stop (platform/Wait.h RequestLeave: its waits return at once,
// and it checks LeaveRequested). Escape only stops the command; a close asked for meanwhile
// is carried out once the command has ended, as if the window had been closed then.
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

// Cheap enough to call per row: it handles pending events at most every 10 milliseconds, and
// only while busy.
void KeepWindowAlive();

bool IsBusy();

// For a stop signal or a log-out that arrives while busy: asks the running command to stop
// when it allows that. True when it was asked (the answer to the request then follows the
// command's end, like every deferred request).
bool LeaveForEndOfSession();

// Runs `task` at once when not busy; else after the outermost BusyScope has ended and the
// handler that opened it has returned (so the window is up to date first). For requests that
// must not be answered in the middle of a command, such as the end of the session.
void RunWhenIdle(std::function<void()> task);
