#include "platform/WinApp.h"

#include <QApplication>
#include <QWidget>

#include "platform/qt/AppTitle.h"
#include "platform/qt/CommandFailure.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/IconData.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SessionEnd.h"

namespace {

CWinApp* g_app = nullptr;

bool AnyWindowVisible() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            return true;
        }
    }
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* appName) : m_title(appName ? appName : "") {
    if (m_title.IsEmpty()) {
        m_title = ExecutableTitle();
    }
    m_pszAppName = m_title.c_str();
    if (g_app == nullptr) {
        g_app = this;
    }
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return g_app;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

int CWinApp::DoMessageBox(const char* prompt, UINT type, UINT /*helpId*/) {
    return ShowMessageBox(m_pszAppName, prompt, CompleteMessageBoxType(type));
}

int AfxMessageBox(const char* text, UINT type, UINT helpId) {
    if (CWinApp* app = AfxGetApp()) {
        return app->DoMessageBox(text, type, helpId);
    }
    const CString title = ExecutableTitle();
    return ShowMessageBox(title, text, CompleteMessageBoxType(type));
}

HICON CWinApp::LoadIcon(UINT resourceId) const {
    return LoadIconGroup(resourceId);
}

void CWinApp::OnHelp() {
    ShowHelpWindow(m_pszAppName);
}

int CWinApp::Run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(ToQt(m_pszAppName));
    InstallSessionEndHandling();
    int status = 0;
    // Outside a command (the settings read while the dialog is made, say) a failure stops the
    // program.
    const bool ran = RunOutsideCommands(*this, [&] {
        if (InitInstance() && AnyWindowVisible()) {
            // An application that keeps windows of its own runs until the last one closes.
            application.exec();
        }
        // After the end of the session was agreed to, the exit routine would only ask again
        // what the user has just answered (and, when a stop failed, ask it twice).
        status = SessionHasEnded() ? CWinApp::ExitInstance() : ExitInstance();
    });
    return ran ? status : 1;
}
