#include "platform/qt/SessionEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#ifdef KV_HAVE_ICE
#include <X11/ICE/ICElib.h>
#endif

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "platform/Busy.h"
#include "platform/Window.h"
#include "platform/qt/CommandFailure.h"
#include "platform/qt/DialogWidget.h"
#include "platform/qt/WindowHost.h"

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGHUP, SIGINT};
int g_signalPipe[2] = {-1, -1};
bool g_asking = false;
bool g_queryPending = false;
bool g_sessionEnded = false;

// A command is under way while it is busy, while a question of ours is open, and while any
// box or file dialog of it is open over the dialog (a confirmation, a failure report, a
// browse). An end-of-session request is answered only after it, never inside it.
bool CommandUnderWay() {
    if (IsBusy() || g_asking) {
        return true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    WindowHost* host = WindowHost::Newest();
    return modal != nullptr && (host == nullptr || modal != host->Widget());
}

// Calls `task` again once the command has ended: at the end of the busy mode, or, for a box,
// a moment later, to look again.
void RetryAfterCommand(void (*task)()) {
    constexpr int kLookAgainMs = 100;
    if (IsBusy()) {
        RunWhenIdle(task);
    } else {
        QTimer::singleShot(kLookAgainMs, QCoreApplication::instance(), task);
    }
}

void AnswerStopRequest() {
    if (CommandUnderWay()) {
        RetryAfterCommand(&AnswerStopRequest);
        return;
    }
    g_queryPending = false;
    QueryEndSession();
}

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
    for (int signalNumber : kStopSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        DrainSignalPipe();
        // A long command lets events through now and then; it is not asked in the middle.
        if (g_queryPending) {
            return;
        }
        g_queryPending = true;
        AnswerStopRequest();
    });
    return true;
}

#ifdef KV_HAVE_ICE
// The session manager speaks over an ICE connection that Qt's platform plugin reads whenever
// its socket is ready, even from the few events a long command or a box lets through. A
// log-out read then would be asked in the middle of the command. So while a command is under
// way the connection is not read: the manager's message waits in the socket and is taken up
// when the command has ended, as a stop signal is.
std::vector<int> g_iceSockets;
std::vector<QPointer<QSocketNotifier>> g_heldNotifiers;

std::vector<int> g_brokenSockets;

void Forget(std::vector<int>& sockets, int socket) {
    sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
}

bool Contains(const std::vector<int>& sockets, int socket) {
    return std::find(sockets.begin(), sockets.end(), socket) != sockets.end();
}

void WatchIceConnection(IceConn connection, IcePointer, Bool opening, IcePointer*) {
    const int socket = IceConnectionNumber(connection);
    if (opening) {
        g_iceSockets.push_back(socket);
    } else {
        Forget(g_iceSockets, socket);
        Forget(g_brokenSockets, socket);
    }
}

// libICE's own handler ends the program when the session manager goes away (it crashed, or
// the desktop was restarted): the program would end without a word and without its question.
// Instead the connection is only marked as dead and no longer read; the program goes on
// without a session manager, as it does when there is none.
void OnIceIoError(IceConn connection) {
    const int socket = IceConnectionNumber(connection);
    if (!Contains(g_brokenSockets, socket)) {
        g_brokenSockets.push_back(socket);
        std::fprintf(stderr, "The connection to the session manager was lost.\n");
    }
}

void ReadHeldConnections() {
    if (g_heldNotifiers.empty()) {
        return;
    }
    if (CommandUnderWay()) {
        RetryAfterCommand(&ReadHeldConnections);
        return;
    }
    for (const QPointer<QSocketNotifier>& notifier : std::exchange(g_heldNotifiers, {})) {
        if (notifier != nullptr) {
            notifier->setEnabled(true);
        }
    }
}

bool Readable(int socket) {
    pollfd entry{socket, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

class IceHold : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::SockAct) {
            return false;
        }
        auto* notifier = qobject_cast<QSocketNotifier*>(target);
        if (notifier == nullptr || !Contains(g_iceSockets, notifier->socket())) {
            return false;
        }
        if (Contains(g_brokenSockets, notifier->socket())) {
            notifier->setEnabled(false);  // at its end for good: it would only report that
            return true;
        }
        // A notifier enabled again in the middle of an event dispatch can fire once with
        // nothing to read (Qt's glib dispatcher leaves its new poll record's result unset),
        // and libICE ends the program when a read finds nothing.
        if (!Readable(notifier->socket())) {
            return true;
        }
        if (!CommandUnderWay()) {
            return false;
        }
        notifier->setEnabled(false);
        g_heldNotifiers.emplace_back(notifier);
        if (!g_asking) {
            RetryAfterCommand(&ReadHeldConnections);
        }
        return true;
    }
};

void HoldSessionManagerWhileBusy() {
    IceSetIOErrorHandler(OnIceIoError);
    IceAddConnectionWatch(WatchIceConnection, nullptr);
    QCoreApplication::instance()->installEventFilter(new IceHold(QCoreApplication::instance()));
}
#else
void ReadHeldConnections() {}
void HoldSessionManagerWhileBusy() {}
#endif

#if QT_CONFIG(sessionmanager)
// The session manager's Die reaches the application as a Quit event, which ends every event
// loop, those of boxes opened later included. It comes after a log-out that allowed no
// question: the session is over, and the program leaves without its exit question, which
// could not be shown anyway.
class SessionDieWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Quit && target == QCoreApplication::instance()) {
            g_sessionEnded = true;
        }
        return false;
    }
};

void WatchSessionManager() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) {
        return;
    }
    application->installEventFilter(new SessionDieWatch(application));
    QObject::connect(application, &QGuiApplication::commitDataRequest, application,
                     [](QSessionManager& manager) {
                         // Asks the manager for its turn to show a box; refused (a log-out that
                         // allows no questions), the session goes on without one and the server is
                         // left as it is.
                         if (!manager.allowsInteraction()) {
                             return;
                         }
                         if (QueryEndSession()) {
                             manager.release();
                             return;
                         }
                         // Not released: the plugin then ends the interaction itself, asking the
                         // manager to cancel the shutdown, and reports the save as failed.
                         manager.cancel();
                     });
}
#endif

}  // namespace

void InstallSessionEndHandling() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) {
        return;
    }
    installed = InstallSignalPipe();
    HoldSessionManagerWhileBusy();
#if QT_CONFIG(sessionmanager)
    WatchSessionManager();
#endif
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

bool SessionHasEnded() {
    return g_sessionEnded;
}
