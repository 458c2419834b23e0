#include "platform/WinApp.h"

#include <QApplication>
#include <QWidget>

#include <optional>

#include "platform/qt/AppTitle.h"
#include "platform/qt/DesktopAnswer.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/IconData.h"
#include "platform/qt/MessageBoxes.h"

namespace {

CWinApp* g_app = nullptr;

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
    if (const std::optional<int> given = AnswerGivenByDesktop(type)) {
        return *given;  // the user answered it in the desktop's own dialog
    }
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
