// Starting and stopping the server program. The server runs on independently of us, but a
// start that fails soon after is reported, with the last lines the program wrote; the
// administration program is waited for, so a failed shutdown is seen and reported, and the
// user may stop waiting for it.
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/AdminFailure.h"
#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/ServerProbe.h"
#include "app/UntrustedProgram.h"
#include "platform/BusyNote.h"
#include "platform/Command.h"
#include "platform/Process.h"
#include "platform/StateFile.h"
#include "platform/Wait.h"
#include "platform/WaitNotice.h"
#include "platform/WindowThread.h"

namespace {

// How much of the server program's output is read for its last lines, and how much is shown.
constexpr std::size_t kOutputTailBytes = 4096;
constexpr int kOutputLinesShown = 3;
constexpr std::size_t kOutputLinesLimit = 300;

// A stop ends the server itself: how the server ended then is the stop's business. Set only
// while the administration program runs, not while the question is asked: a failure that
// comes during a question answered with Cancel is still news.
bool g_stopRunning = false;

// Administration programs whose wait the user left in the dialog and that still run: their
// stop was confirmed, so the stop at exit neither asks again nor runs another one beside them.
// Counted down by the thread that collects them, so that the count is right at once, even when
// the window's thread no longer handles what that thread posts.
std::atomic<int> g_leftStopsRunning = 0;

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

// The last lines of what the server program wrote, as its failure box shows them.
CString LastLinesWritten(int output) {
    const std::string tail = EndOfFile(output, kOutputTailBytes);
    return LastOutputLines(tail, tail.size() < kOutputTailBytes, kOutputLinesShown,
                           kOutputLinesLimit);
}

}  // namespace

void CPanelApp::StartServer() {
    if (m_nServerRunning != 0) {
        return;
    }
    CString program;
    ToShortPath(m_strServerPath, program);
    if (!MayRunProgram(program, "server program", "started")) {
        return;
    }
    // Where its output goes; without the file (no home, say) it goes nowhere.
    const auto output = std::make_shared<Descriptor>(
        CreateStateFile(kv::kStateFolderName, kv::kServerOutputFileName));
    const WindowThreadPost post = WindowThreadPoster();
    const SpawnResult spawn = SpawnDetached(
        program, {program},
        [this, post, program, output](const ChildEnd& end) {
            const CString lines = LastLinesWritten(output->get());
            post([this, program, end, lines] { ServerProgramEnded(program, end, lines); });
        },
        output->get());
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
void CPanelApp::ServerProgramEnded(const CString& program, const ChildEnd& end,
                                   const CString& lastLines) {
    if (end.exited && end.status == 0) {
        return;
    }
    const bool duringStop = g_stopRunning;
    RunWhenIdle([this, program, end, lastLines, duringStop] {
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
        if (!lastLines.IsEmpty()) {
            message += "\n\n" + lastLines;
        }
        AfxMessageBox(message);
        // The program that ended may have been a wrapper of a server that still runs.
        m_nServerRunning = ProbedCount();
        UpdateStatusLine();
    });
}

// The program whose wait was left has ended, its shutdown done or not: the server is asked
// again, once the window is idle.
void CPanelApp::LeftStopEnded() {
    RunWhenIdle([this] {
        m_nServerRunning = ProbedCount();
        UpdateStatusLine();
    });
}

void CPanelApp::UpdateStatusLine() {
    if (m_updateStatusLine) {
        m_updateStatusLine();
    }
}

BOOL CPanelApp::StopServer(BOOL askFirst, StopWait wait) {
    if (m_nServerRunning <= 0) {
        return TRUE;
    }
    if (wait == StopWait::atExit && g_leftStopsRunning > 0) {
        return TRUE;  // a confirmed stop is still under way; it finishes on its own
    }
    CString program;
    ToShortPath(m_strAdminPath, program);
    // Checked before the question, so that a refusal is the stop's one box. Nobody else can
    // change what passed (platform/ProgramCheck.h), so the answer's time changes nothing.
    if (!MayRunProgram(program, "administration program", "run")) {
        return TRUE;
    }
    // The administration program may take minutes: the window stays painted meanwhile, and
    // nothing else (a click, a stop request) starts until the last box of the stop is answered.
    // The user may stop waiting; at exit, so may a stop signal or a log-out.
    BusyScope busy(wait == StopWait::atExit ? Leaving::byUserOrEndOfSession : Leaving::byUser);
    if (askFirst) {
        const NotLeavable question;  // Escape here answers the box, it does not leave the stop
        if (AfxMessageBox("Press OK to shutdown the MySQL server.",
                          MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            return FALSE;
        }
    }
    StopRunning stopping;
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
    // A program left at exit is nobody's business any more: the window is gone for good.
    std::function<void(const ChildEnd&)> whenLeftEnds;
    if (wait != StopWait::atExit) {
        whenLeftEnds = [this, post = WindowThreadPoster()](const ChildEnd&) {
            --g_leftStopsRunning;
            post([this] { LeftStopEnded(); });
        };
    }
    const RunResult run = [&] {
        // Inside the dialog: what is waited for, and how to stop waiting.
        const char* slash = std::strrchr(program, '/');
        CString waiting;
        waiting.Format("Waiting for %s to shut down the server. Press Esc to stop waiting.",
                       slash != nullptr ? slash + 1 : program.c_str());
        const BusyNote band(waiting);
        return SpawnAndWait(program, {program, "-u", "root", "shutdown"}, std::move(whenLeftEnds));
    }();
    notice.reset();
    if (run.left) {
        // The program goes on, and the server is asked again when it ends. Whether the server
        // still runs meanwhile is asked of the server itself, except on the way out, where
        // nobody would read it.
        if (wait != StopWait::atExit) {
            ++g_leftStopsRunning;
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
