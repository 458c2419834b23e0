#include "platform/qt/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "platform/Busy.h"
#include "platform/Window.h"
#include "platform/qt/CommandFailure.h"
#include "platform/qt/WindowHost.h"

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGHUP, SIGINT};
int g_signalPipe[2] = {-1, -1};
bool g_asking = false;
bool g_queryPending = false;

// Runs in signal context: only write(2), and errno left as it was.
void OnStopSignal(int signalNumber) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void DrainSignalPipe() {
    char buffer[64];
    while (read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool InstallSignalPipe() {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "Cannot watch for stop requests: %s\n", std::strerror(errno));
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kStopSignals)
        sigaction(signalNumber, &action, nullptr);
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        DrainSignalPipe();
        // A long command lets events through now and then; it is not asked in the middle.
        if (g_queryPending)
            return;
        g_queryPending = true;
        RunWhenIdle([] {
            g_queryPending = false;
            QueryEndSession();
        });
    });
    return true;
}

#if QT_CONFIG(sessionmanager)
void WatchSessionManager() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        return;
    QObject::connect(application, &QGuiApplication::commitDataRequest, application,
                     [](QSessionManager& manager) {
                         // The question may show a confirmation box. In the middle of a
                         // command there is no answer yet, so the session is refused.
                         const bool mayAsk = manager.allowsInteraction();
                         const bool ending = !IsBusy() && QueryEndSession();
                         if (!ending && mayAsk)
                             manager.cancel();
                         if (mayAsk)
                             manager.release();
                     });
}
#endif

}  // namespace

void InstallSessionEndHandling() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr)
        return;
    installed = InstallSignalPipe();
#if QT_CONFIG(sessionmanager)
    WatchSessionManager();
#endif
}

bool QueryEndSession() {
    if (g_asking)
        return false;  // the first question is still open; it will decide
    WindowHost* host = WindowHost::Newest();
    if (host == nullptr || host->HasEnded()) {
        // Already on the way out; a box asking something there keeps its question.
        if (QApplication::activeModalWidget() == nullptr)
            QCoreApplication::quit();
        return true;
    }
    g_asking = true;
    LRESULT answer = TRUE;
    MessageArgs args;
    DispatchCommand(host->Dialog(), WM_QUERYENDSESSION, 0, 0, args, &answer);
    g_asking = false;
    if (answer == FALSE)
        return false;
    // The dialog may have ended while its answer was pending.
    if (WindowHost::Newest() == host && !host->HasEnded())
        host->End(IDCANCEL);
    return true;
}
