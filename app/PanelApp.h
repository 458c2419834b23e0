// CPanelApp: the application object. It holds what outlives the dialog (the two folders, the
// committed program paths and the running counter) and starts and stops the server.
#pragma once

#include "app/SettingsFile.h"
#include "platform/Process.h"
#include "platform/String.h"
#include "platform/WinApp.h"

class CPanelDlg;

class CPanelApp : public CWinApp {
public:
    CPanelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    void FindBinDir();
    void StartServer();
    // Where the wait for the administration program shows: in the dialog (busy), or, on the
    // way out, in a window of its own.
    enum class StopWait { inTheDialog, atExit };
    // Returns FALSE only when the user declined the confirmation.
    BOOL StopServer(BOOL askFirst, StopWait wait = StopWait::inTheDialog);

    CString m_strWorkDir;
    CString m_strBinDir;
    int m_nServerRunning;
    CString m_strServerPath;
    CString m_strAdminPath;
    // The settings file of this run, with what it learned when it was loaded.
    SettingsFile m_settingsFile;
    // The dialog while it runs, for news that comes outside its commands (a start that failed).
    CPanelDlg* m_pPanelDlg = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    // From the thread that collected the server program, on the window's thread.
    void ServerProgramEnded(const CString& program, const ChildEnd& end);
};

extern CPanelApp theApp;
