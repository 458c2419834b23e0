#include "platform/qt/SessionEnd.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/Busy.h"
#include "platform/Window.h"
#include "platform/qt/CommandFailure.h"
#include "platform/qt/CommitDataRequest.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/SessionManagerHold.h"
#include "platform/qt/StopSignals.h"
#include "platform/qt/WindowHost.h"

namespace {

bool g_asking = false;
bool g_stopPending = false;
bool g_sessionEnded = false;

void AnswerStopRequest() {
    RunCommand([] {
        if (CommandUnderWay()) {
            RetryAfterCommand(&AnswerStopRequest);
            return;
        }
        g_stopPending = false;
        QueryEndSession();
    });
}

void OnStopSignal() {
    RunCommand([] {
        if (CommandUnderWay()) {
            // A long command that allows it is ended now, so that the answer is not late.
            LeaveForEndOfSession();
        }
        // One answer for every signal that came before it.
        if (g_stopPending) {
            return;
        }
        g_stopPending = true;
        AnswerStopRequest();
    });
}

}  // namespace

bool CommandUnderWay() {
    if (IsBusy() || g_asking) {
        return true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    WindowHost* host = WindowHost::Newest();
    return modal != nullptr && (host == nullptr || modal != host->Widget());
}

bool QuestionOpen() {
    return g_asking;
}

void RetryAfterCommand(void (*task)()) {
    constexpr int kLookAgainMs = 100;
    if (IsBusy()) {
        RunWhenIdle(task);
    } else {
        QTimer::singleShot(kLookAgainMs, QCoreApplication::instance(), task);
    }
}

void InstallSessionEndHandling() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) {
        return;
    }
    installed = WatchStopSignals(&OnStopSignal);
    HoldSessionManagerDuringCommands();
    WatchCommitDataRequests();
}

bool QueryEndSession() {
    if (g_asking) {
        return false;  // the first question is still open; it will decide
    }
    WindowHost* host = WindowHost::Newest();
    if (host == nullptr || host->HasEnded()) {
        // Already on the way out; a box asking something there keeps its question.
        if (QApplication::activeModalWidget() == nullptr) {
            QCoreApplication::quit();
        }
        return true;
    }
    g_asking = true;
    LRESULT answer = TRUE;
    MessageArgs args;
    DispatchCommand(host->Dialog(), WM_QUERYENDSESSION, 0, 0, args, &answer);
    g_asking = false;
    ReadHeldConnections();
    if (answer == FALSE) {
        return false;
    }
    g_sessionEnded = true;
    // The dialog may have ended while its answer was pending.
    if (WindowHost::Newest() == host && !host->HasEnded()) {
        host->End(IDCANCEL);
    }
    return true;
}

void MarkSessionEnded() {
    g_sessionEnded = true;
}

bool SessionHasEnded() {
    return g_sessionEnded;
}
