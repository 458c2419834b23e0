// Starting and stopping the server program. The server runs on independently of us; the
// administration program is waited for, so a failed shutdown is seen and reported.
#include <cstring>

#include "app/AdminFailure.h"
#include "app/PanelApp.h"
#include "app/Paths.h"
#include "app/ServerProbe.h"
#include "platform/Busy.h"
#include "platform/Process.h"
#include "platform/Wait.h"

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
    // The administration program may take minutes: the window stays painted meanwhile, and
    // nothing else (a click, a stop request) starts until the last box of the stop is answered.
    BusyScope busy;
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
    bool answers = false;
    WaitForWork([&answers] { answers = ProbeServer(); });
    m_nServerRunning = answers ? 1 : 0;
    return TRUE;
}
