// Starting and stopping the server program. The server runs on independently of us; the
// administration program is waited for, so a failed shutdown is seen and reported.
#include <cstring>

#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/ServerProbe.h"
#include "platform/Process.h"

namespace {

constexpr int kErrorLinesShown = 5;

CString FirstLines(const std::string& text, int count) {
    std::string::size_type end = 0;
    for (int line = 0; line < count && end != std::string::npos; ++line) {
        end = text.find('\n', end == 0 ? 0 : end + 1);
    }
    return CString(text.substr(0, end));
}

void ReportAdminFailure(const CString& program, const RunResult& run) {
    CString message;
    if (!run.started) {
        message.Format("The administration program %s could not be run: %s.", program.c_str(),
                       std::strerror(run.osError));
    } else if (!run.exited) {
        message.Format("The administration program %s was ended by signal %d.", program.c_str(),
                       run.exitStatus);
    } else {
        message.Format("The administration program %s failed with exit status %d.", program.c_str(),
                       run.exitStatus);
    }
    const CString errorLines = FirstLines(run.errorOutput, kErrorLinesShown);
    if (!errorLines.IsEmpty()) {
        message += "\n\n";
        message += errorLines;
    }
    AfxMessageBox(message);
}

}  // namespace

void CPanelApp::StartServer() {
    if (m_nServerRunning != 0) {
        return;
    }
    CString program;
    ToShortPath(m_strServerPath, program);
    const SpawnResult spawn = SpawnDetached(program, {program});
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

BOOL CPanelApp::StopServer(BOOL askFirst) {
    if (m_nServerRunning <= 0) {
        return TRUE;
    }
    if (askFirst && AfxMessageBox("Press OK to shutdown the MySQL server.",
                                  MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return FALSE;
    }
    CString program;
    ToShortPath(m_strAdminPath, program);
    const RunResult run = SpawnAndWait(program, {program, "-u", "root", "shutdown"});
    if (run.started && run.exited && run.exitStatus == 0) {
        --m_nServerRunning;
        return TRUE;
    }
    ReportAdminFailure(program, run);
    // The shutdown may have failed or not: ask the server itself.
    m_nServerRunning = ProbeServer() ? 1 : 0;
    return TRUE;
}
