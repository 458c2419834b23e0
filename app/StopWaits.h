// The waits of a stop, shown where the user sees them: in the dialog a band, on the way out
// (the dialog has gone) a window of its own; and the probe that follows a stop.
#pragma once

#include "platform/BusyNote.h"
#include "platform/String.h"
#include "platform/WaitNotice.h"

// Inside the dialog: what is waited for, and how to stop waiting.
class DialogWaitBand {
public:
    explicit DialogWaitBand(const CString& program);

private:
    BusyNote m_band;
};

// At exit: without a window of its own the wait would be invisible. Its Stop Waiting, Escape
// and close box leave the wait.
class ExitWaitWindow {
public:
    ExitWaitWindow(const char* appName, const CString& program);

private:
    WaitNotice m_window;
};

// Whether the server answers, asked of the server itself, as a count for m_nServerRunning; the
// window stays painted meanwhile.
int ProbedCount();
