// CPanelApp: the application object. It holds what outlives the dialog (the two folders, the
// committed program paths and the running counter) and starts and stops the server.
#pragma once

#include "app/SettingsFile.h"
#include "platform/String.h"
#include "platform/WinApp.h"

class CPanelApp : public CWinApp {
public:
    CPanelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    void FindBinDir();
    void StartServer();
    // Returns FALSE only when the user declined the confirmation.
    BOOL StopServer(BOOL askFirst);

    CString m_strWorkDir;
    CString m_strBinDir;
    int m_nServerRunning;
    CString m_strServerPath;
    CString m_strAdminPath;
    // The settings file of this run, with what it learned when it was loaded.
    SettingsFile m_settingsFile;

    DECLARE_MESSAGE_MAP()
};

extern CPanelApp theApp;
