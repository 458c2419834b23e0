// Starting and stopping the server program. The server runs on independently of us, but a
// start that fails soon after is reported, with the last lines the program wrote; the
// administration program is waited for, so a failed shutdown is seen and reported, and the
// user may stop waiting for it (what follows a stop left that way: app/LeftStops.cpp).
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/AdminFailure.h"
#include "app/LinuxConstants.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/StopWaits.h"
#include "app/UntrustedProgram.h"
#include "platform/Command.h"
#include "platform/Isolate.h"
#include "platform/Process.h"
#include "platform/StateFile.h"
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

class StopRunning {
public:
    StopRunning() : m_outer(g_stopRunning) { g_stopRunning = true; }
    ~StopRunning() { g_stopRunning = m_outer; }
    StopRunning(const StopRunning&) = delete;
    StopRunning& operator=(const StopRunning&) = delete;

private:
    bool m_outer;
};

// The last lines of what the server program wrote, as its failure box shows them.
CString LastLinesWritten(int output) {
    const std::string tail = EndOfFile(output, kOutputTailBytes);
    return LastOutputLines(tail, tail.size() < kOutputTailBytes, kOutputLinesShown,
                           kOutputLinesLimit);
}

// Escape here answers the box; it does not leave the stop.
bool Confirmed() {
    const NotLeavable question;
    return AfxMessageBox("Press OK to shutdown the MySQL server.",
                         MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

}  // namespace

void CPanelApp::StartServer() {
    if (m_nServerRunning != 0) {
        return;
    }
    CString program;
    ToShortPath(m_strServerPath, program);
    // Where its output goes; without the file (no private state folder, say) it goes nowhere.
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
        ReportNotStarted(program, kServerProgram, spawn.trust, spawn.osError);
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
            message.Format("The server program %s ended with exit status %d.",
                           Isolated(program).c_str(), end.status);
        } else {
            message.Format("The server program %s was ended by signal %d.",
                           Isolated(program).c_str(), end.status);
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

void CPanelApp::UpdateStatusLine() {
    if (m_updateStatusLine) {
        m_updateStatusLine();
    }
}

BOOL CPanelApp::StopServer(BOOL askFirst, StopWait wait) {
    // On the way out, a stop whose wait was left decides first what is left to do.
    if (wait == StopWait::atExit && !SettleLeftStops()) {
        return TRUE;
    }
    if (m_nServerRunning <= 0) {
        return TRUE;
    }
    CString program;
    ToShortPath(m_strAdminPath, program);
    // Checked before the question too, so that a refusal is the stop's one box; the start
    // itself checks again after the answer.
    if (!MayRunProgram(program, kAdminProgram)) {
        return TRUE;
    }
    // The administration program may take minutes: the window stays painted meanwhile, and
    // nothing else (a click, a stop request) starts until the last box of the stop is answered.
    // The user may stop waiting; at exit, so may a stop signal or a log-out.
    BusyScope busy(wait == StopWait::atExit ? Leaving::byUserOrEndOfSession : Leaving::byUser);
    if (askFirst && !Confirmed()) {
        return FALSE;
    }
    const RunResult run = RunAdminProgram(program, wait);
    CountAfterStop(program, run, wait);
    return TRUE;
}

RunResult CPanelApp::RunAdminProgram(const CString& program, StopWait wait) {
    const StopRunning stopping;
    WaitOptions options;
    options.spareFolder = kv::kStateFolderName;
    // A program left at exit is nobody's business any more: the window is gone for good.
    if (wait == StopWait::inTheDialog) {
        options.whenLeftEnds = [this, serial = ++m_stopsStarted,
                                post = WindowThreadPoster()](const RunResult&) {
            post([this, serial] { LeftStopEnded(serial); });
        };
    }
    const std::vector<CString> argv = {program, "-u", "root", "shutdown"};
    if (wait == StopWait::atExit) {
        const ExitWaitWindow window(m_pszAppName, program);
        return SpawnAndWait(program, argv, std::move(options));
    }
    const DialogWaitBand band(program);
    return SpawnAndWait(program, argv, std::move(options));
}

void CPanelApp::CountAfterStop(const CString& program, const RunResult& run, StopWait wait) {
    if (run.left) {
        // The program goes on, and the server is asked again when it ends. Whether the server
        // still runs meanwhile is asked of the server itself, except on the way out, where
        // nobody would read it.
        if (wait == StopWait::inTheDialog) {
            m_leftStops.push_back({m_stopsStarted, program, run.left});
            ClearLeaveRequest();  // or the probe's wait would be left at once as well
            m_nServerRunning = ProbedCount();
        }
        return;
    }
    if (StoppedWell(run)) {
        --m_nServerRunning;
        return;
    }
    ReportAdminFailure(program, run);
    // The shutdown may have failed or not: ask the server itself.
    m_nServerRunning = ProbedCount();
}
