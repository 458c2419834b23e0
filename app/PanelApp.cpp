#include "app/PanelApp.h"

#include "app/LinuxConstants.h"
#include "platform/FileFind.h"
#include "ui/PanelDlg.h"

CPanelApp theApp;

BEGIN_MESSAGE_MAP(CPanelApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

// The counter is zero from static storage; InitInstance sets it again before the dialog.
CPanelApp::CPanelApp() {
    // The dialog's answer to the end of the session, StopServer(TRUE), asks exactly when the
    // server counts as running; a desktop whose own dialog asks instead is told so at once.
    m_endOfSessionWouldAsk = [this] { return m_nServerRunning > 0; };
}

BOOL CPanelApp::InitInstance() {
    m_strWorkDir = GetCurrentDirectoryPath();
    FindBinDir();
    m_nServerRunning = 0;

    CPanelDlg dialog;
    dialog.DoModal();
    // FALSE: no message loop of the application's own; ExitInstance follows at once.
    return FALSE;
}

int CPanelApp::ExitInstance() {
    if (!StopServer(TRUE, StopWait::atExit)) {
        return 0;  // declined: the server keeps running
    }
    return CWinApp::ExitInstance();
}

void CPanelApp::FindBinDir() {
    m_strBinDir = kv::kConventionalBinDir;
    CFileFind finder;
    if (!finder.FindFile(m_strBinDir)) {
        m_strBinDir = m_strWorkDir;
    }
    finder.Close();
}
