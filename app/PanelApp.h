// CPanelApp: the application object. It holds what outlives the dialog (the two folders, the
// committed program paths and the running counter) and starts and stops the server.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/SettingsFile.h"
#include "platform/Process.h"
#include "platform/String.h"
#include "platform/WinApp.h"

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
    // Set by the dialog while it runs: shows the counter on the status line alone, for news
    // that comes outside Start and Stop (a start that failed, the end of a program whose wait
    // was left), so that the edit boxes keep what the user typed.
    std::function<void()> m_updateStatusLine;
    // Stops whose wait the user left in the dialog: their programs run on, their stops
    // confirmed, and what the exit does depends on them. The thread that collects a program
    // keeps its state (running, or how it ended), so its end and a probe of ours may come in
    // either order.
    struct LeftStop {
        unsigned serial;  // which stop the collecting thread's news is about
        CString program;
        std::shared_ptr<const LeftChild> child;  // null once it has ended and been heard of
    };
    std::vector<LeftStop> m_leftStops;

    DECLARE_MESSAGE_MAP()

private:
    // From the thread that collected the server program, on the window's thread.
    void ServerProgramEnded(const CString& program, const ChildEnd& end, const CString& lastLines);
    // The administration program's run, waited for where the user sees it.
    RunResult RunAdminProgram(const CString& program, StopWait wait);
    void CountAfterStop(const CString& program, const RunResult& run, StopWait wait);
    // From the thread that collected an administration program whose wait was left.
    void LeftStopEnded(unsigned serial);
    bool IsLeftStop(unsigned serial) const;
    bool SettleLeftStops();
    void UpdateStatusLine();

    unsigned m_stopsStarted = 0;
};

extern CPanelApp theApp;
