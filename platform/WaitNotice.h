// A small window for a wait that no other window shows (the end of the program, after the
// dialog has closed): it says what the program waits for and offers to stop waiting. Its
// button, Escape and its close box leave the wait (platform/Command.h RequestLeave). It closes
// when the object goes. The wait itself must run in a BusyScope, which keeps it painted.
#pragma once

#include <memory>

#include "platform/String.h"

class WaitNotice {
public:
    explicit WaitNotice(const CString& text);
    ~WaitNotice();
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

private:
    struct Window;
    std::unique_ptr<Window> m_window;
};
