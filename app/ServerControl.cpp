// Starting and stopping the server program. The server runs on independently of us, but a
// start that fails soon after is reported; the administration program is waited for, so a
// failed shutdown is seen and reported, and the user may stop waiting for it.
#include <cstring>
#include <optional>

#include "app/AdminFailure.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/ServerProbe.h"
#include "platform/Busy.h"
#include "platform/BusyNote.h"
#include "platform/Process.h"
#include "platform/Wait.h"
#include "platform/WaitNotice.h"
#include "platform/WindowThread.h"
#include "ui/PanelDlg.h"

namespace {

// A stop ends the server itself: how the server ended then is the stop's business.
bool g_stopRunning = false;

class StopRunning {
public:
    StopRunning() : m_outer(g_stopRunning) { g_stopRunning = true; }
    ~StopRunning() { g_stopRunning = m_outer; }
    StopRunning(const StopRunning&) = delete;
    StopRunning& operator=(const StopRunning&) = delete;

private:
    bool m_outer;
};

// Whether the server answers, asked of the server itself; the window stays painted meanwhile.
int ProbedCount() {
    BusyScope busy;
    bool answers = false;
    WaitForWork([&answers] { answers = ProbeServer(); });
    return answers ? 1 : 0;
}

}  // namespace

void CPanelApp::StartServer() {
    if (m_nServerRunning != 0) {
        return;
    }
    CString program;
    ToShortPath(m_strServerPath, program);
    const WindowThreadPost post = WindowThreadPoster();
    const SpawnResult spawn =
        SpawnDetached(program, {program}, [this, post, program](const ChildEnd& end) {
            post([this, program, end] { ServerProgramEnded(program, end); });
        });
    if (!spawn.started) {
        // Counting a server that never started as running would only mislead.
        CString message;
        message.Format("The server program %s could not be started: %s.", program.c_str(),
                       std::strerror(spawn.osError));
        AfxMessageBox(message);
        return;
    }
    ++m_nServerRunning;
}

// A wrapper may start the server and end with 0, and a server stopped from outside ends with
// 0 as well: only a failure is news. It is told once the window is idle, never inside another
// command.
void CPanelApp::ServerProgramEnded(const CString& program, const ChildEnd& end) {
    if (end.exited && end.status == 0) {
        return;
    }
    const bool duringStop = g_stopRunning;
    RunWhenIdle([this, program, end, duringStop] {
        // A stop that lowered the counter has said what became of the server.
        if (duringStop || g_stopRunning || m_nServerRunning <= 0) {
            return;
        }
        CString message;
        if (end.exited) {
            message.Format("The server program %s ended with exit status %d.", program.c_str(),
                           end.status);
        } else {
            message.Format("The server program %s was ended by signal %d.", program.c_str(),
                           end.status);
        }
        AfxMessageBox(message);
        // The program that ended may have been a wrapper of a server that still runs.
        m_nServerRunning = ProbedCount();
        if (m_pPanelDlg != nullptr) {
            m_pPanelDlg->UpdateStatus();
        }
    });
}

BOOL CPanelApp::StopServer(BOOL askFirst, StopWait wait) {
    if (m_nServerRunning <= 0) {
        return TRUE;
    }
    // The administration program may take minutes: the window stays painted meanwhile, and
    // nothing else (a click, a stop request) starts until the last box of the stop is answered.
    // The user may stop waiting; at exit, so may a stop signal or a log-out.
    BusyScope busy(wait == StopWait::atExit ? Leaving::byUserOrEndOfSession : Leaving::byUser);
    StopRunning stopping;
    if (askFirst) {
        BusyScope answerFirst;  // Escape here answers the box, it does not leave the stop
        if (AfxMessageBox("Press OK to shutdown the MySQL server.",
                          MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            return FALSE;
        }
    }
    CString program;
    ToShortPath(m_strAdminPath, program);
    std::optional<WaitNotice> notice;
    if (wait == StopWait::atExit) {
        // The dialog has gone: without a window of its own the wait would be invisible.
        CString text;
        text.Format(
            "%s is waiting for the administration program %s to shut down the MySQL "
            "server.",
            m_pszAppName, program.c_str());
        notice.emplace(text);
    }
    const RunResult run = [&] {
        // Inside the dialog: what is waited for, and how to stop waiting.
        const char* slash = std::strrchr(program, '/');
        CString waiting;
        waiting.Format("Waiting for %s to shut down the server. Press Esc to stop waiting.",
                       slash != nullptr ? slash + 1 : program.c_str());
        const BusyNote band(m_pPanelDlg, waiting);
        return SpawnAndWait(program, {program, "-u", "root", "shutdown"});
    }();
    notice.reset();
    if (run.left) {
        // The program goes on and is collected when it ends. Whether the server still runs is
        // asked of the server itself, except on the way out, where nobody would read it.
        if (wait != StopWait::atExit) {
            ClearLeaveRequest();  // or the probe's wait would be left at once as well
            m_nServerRunning = ProbedCount();
        }
        return TRUE;
    }
    if (run.started && run.exited && run.exitStatus == 0) {
        --m_nServerRunning;
        return TRUE;
    }
    ReportAdminFailure(program, run);
    // The shutdown may have failed or not: ask the server itself.
    m_nServerRunning = ProbedCount();
    return TRUE;
}
