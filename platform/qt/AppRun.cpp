// The application's run, from its start to its end: apart from the rest of CWinApp, since
// the end of the session decides how it ends.
#include <QApplication>
#include <QWidget>

#include "platform/WinApp.h"
#include "platform/qt/DesktopAnswer.h"
#include "platform/qt/DesktopEndDialog.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/SessionEndSources.h"

namespace {

bool AnyWindowVisible() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            return true;
        }
    }
    return false;
}

}  // namespace

int CWinApp::ExitAfterTheSession() {
    if (!SessionHasEnded()) {
        return ExitInstance();
    }
    // The user agreed in the desktop's own dialog, which stood for the exit's question too:
    // the server is stopped as after an OK there.
    if (AgreedInTheDesktopsDialog()) {
        return RunExitAnsweredByDesktop([this] { return ExitInstance(); });
    }
    // After the end of the session was agreed to here, the exit routine would only ask again
    // what the user has just answered (and, when a stop failed, ask it twice).
    return CWinApp::ExitInstance();
}

int CWinApp::Run(int argc, char** argv) {
    // Before Qt starts: whether Qt may join the session manager is decided then.
    PrepareSessionEndHandling();
    QApplication application(argc, argv);
    QApplication::setApplicationName(ToQt(m_pszAppName));
    // The desktop entry's name: GNOME's session manager and Wayland know the program by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(KV_DESKTOP_APP_ID));
    InstallSessionEndHandling();
    int status = 0;
    // Outside a command (the settings read while the dialog is made, say) a failure stops the
    // program.
    const bool ran = RunOutsideHandlers(*this, [&] {
        if (InitInstance() && AnyWindowVisible()) {
            // An application that keeps windows of its own runs until the last one closes.
            application.exec();
        }
        status = ExitAfterTheSession();
    });
    FinishSessionEndHandling();
    return ran ? status : 1;
}
