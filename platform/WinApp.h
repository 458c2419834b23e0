// CWinApp: the application object. The program defines exactly one global instance of a class
// derived from it; the layer's main() finds it and calls InitInstance, runs the event loop
// only when that returned TRUE and a window is showing, then calls ExitInstance (the base
// class's once the end of the session was agreed to), whose result becomes the exit status.
#pragma once

#include <functional>

#include "platform/MessageMap.h"
#include "platform/String.h"
#include "platform/WinTypes.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();  // the standard clean-up; returns 0

    // Every message box goes through here. An OK or OK/Cancel box that names no icon gets
    // the exclamation icon; the caption is the application's title.
    virtual int DoMessageBox(const char* prompt, UINT type, UINT helpId);

    // Loads an icon group of the program's resources (both sizes it holds).
    HICON LoadIcon(UINT resourceId) const;

    // The standard help command (F1).
    afx_msg void OnHelp();

    // The title: the name given to the constructor, else the executable's file name
    // without its extension.
    const char* m_pszAppName = nullptr;

    // Whether the end of the session would ask the user now, for a desktop whose own dialog
    // asks instead (GNOME's): it is answered from this at once, without running a handler.
    // Unset, it would ask.
    std::function<bool()> m_endOfSessionWouldAsk;

    // Runs the program: called by the layer's main().
    int Run(int argc, char** argv);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The exit routine as the end of the session leaves it to be run.
    int ExitAfterTheSession();

    CString m_title;
};

CWinApp* AfxGetApp();
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
