#include "platform/qt/SessionEnd.h"

#include <QApplication>
#include <optional>

#include "platform/Command.h"
#include "platform/Window.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/WindowHost.h"

namespace {

using Clock = std::chrono::steady_clock;

bool g_asking = false;
bool g_stopPending = false;
Clock::time_point g_stopArrived;
bool g_sessionEnded = false;

struct Answer {
    Clock::time_point given;
    bool ending;
};
std::optional<Answer> g_lastAnswer;

void AnswerStopRequest() {
    RunGuarded([] {
        g_stopPending = false;
        QueryEndSession(g_stopArrived);
    });
}

}  // namespace

void AnswerStopSignal() {
    RunGuarded([] {
        if (CommandUnderWay()) {
            // A long command that allows it is ended now, so that the answer is not late.
            LeaveForEndOfSession();
        }
        // One answer for every signal that came before it.
        if (g_stopPending) {
            return;
        }
        g_stopPending = true;
        g_stopArrived = Clock::now();
        RunWhenIdle(&AnswerStopRequest);
    });
}

bool QueryEndSession(Clock::time_point arrived) {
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
    if (g_lastAnswer && arrived <= g_lastAnswer->given) {
        return g_lastAnswer->ending;  // it came with the request that was asked
    }
    g_asking = true;
    LRESULT answer = TRUE;
    {
        const BoxScope question;  // what arrives meanwhile waits for the answer
        MessageArgs args;
        DispatchToHandler(host->Dialog(), WM_QUERYENDSESSION, 0, 0, args, &answer);
    }
    g_asking = false;
    g_lastAnswer = Answer{Clock::now(), answer != FALSE};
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
