#include "platform/qt/DesktopEndDialog.h"

#include <QCoreApplication>

#include "platform/Command.h"
#include "platform/WinApp.h"
#include "platform/qt/SessionEnd.h"
#include "platform/qt/WindowHost.h"

namespace {

bool g_agreed = false;

void EndOpenDialog() {
    WindowHost* host = WindowHost::Newest();
    if (host != nullptr && !host->HasEnded()) {
        host->End(IDCANCEL);
    }
}

void EndDialogAsAgreed() {
    if (SessionHasEnded()) {
        return;  // ended meanwhile, by another source or by the desktop
    }
    g_agreed = true;
    MarkSessionEnded();
    EndOpenDialog();
}

}  // namespace

bool EndOfSessionWouldAsk() {
    WindowHost* host = WindowHost::Newest();
    if (SessionHasEnded() || host == nullptr || host->HasEnded()) {
        return false;
    }
    CWinApp* app = AfxGetApp();
    return app == nullptr || !app->m_endOfSessionWouldAsk || app->m_endOfSessionWouldAsk();
}

void AgreeToEndOfSession() {
    // What the command's handler still does (its status line, say) comes first, as before
    // any question.
    RunWhenIdle(&EndDialogAsAgreed);
}

bool AgreedInTheDesktopsDialog() {
    return g_agreed;
}

void EndProgramWithSession() {
    MarkSessionEnded();
    LeaveForEndOfSession();
    EndOpenDialog();
    // Every event loop, those of boxes included, returns now and new ones return at once.
    QCoreApplication::quit();
}
