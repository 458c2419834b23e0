// A long command on the window's thread: while a BusyScope lives the application shows the
// busy cursor and ignores the user's input to the windows that were open when it began
// (message boxes opened meanwhile work as usual). Long loops call KeepWindowAlive, which lets
// the windows paint now and then. It does not run the work elsewhere or make it cancellable.
#pragma once

#include <functional>

class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Cheap enough to call per row: it handles pending events at most every 10 milliseconds, and
// only while busy.
void KeepWindowAlive();

bool IsBusy();

// Runs `task` at once when not busy, else when the outermost BusyScope ends. For requests
// that must not be answered in the middle of a command, such as the end of the session.
void RunWhenIdle(std::function<void()> task);
