#include "platform/qt/XsmpClient.h"

#ifdef KV_HAVE_ICE

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Command.h"
#include "platform/qt/DesktopEndDialog.h"
#include "platform/qt/HandlerGuard.h"
#include "platform/qt/SessionEnd.h"

// Last: the X headers define Bool and Status as macros.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    SmcConn sm = nullptr;
    QSocketNotifier* notifier = nullptr;
    bool broken = false;
    // A log-out is being answered: asked for, waiting for the manager's turn or the question.
    bool logOutOpen = false;
    Clock::time_point logOutArrived;
};

Connection g_connection;

void SetProperty(const char* name, const char* type, std::vector<std::string> values) {
    std::vector<SmPropValue> parts;
    parts.reserve(values.size());
    for (std::string& value : values) {
        parts.push_back({static_cast<int>(value.size()), value.data()});
    }
    SmProp property{const_cast<char*>(name), const_cast<char*>(type),
                    static_cast<int>(parts.size()), parts.data()};
    SmProp* list[] = {&property};
    SmcSetProperties(g_connection.sm, 1, list);
}

// What XSMP requires of every client; the program is not restarted with the session, since a
// restored window would not know the server it stopped.
void DescribeClient() {
    const QString program = QCoreApplication::applicationFilePath();
    const std::string path = program.isEmpty() ? std::string("Korvander") : program.toStdString();
    SetProperty(SmProgram, SmARRAY8, {path});
    SetProperty(SmCloneCommand, SmLISTofARRAY8, {path});
    SetProperty(SmRestartCommand, SmLISTofARRAY8, {path});
    const char* user = std::getenv("USER");
    SetProperty(SmUserID, SmARRAY8, {user != nullptr ? user : std::to_string(getuid())});
    SetProperty(SmProcessID, SmARRAY8, {std::to_string(getpid())});
    SetProperty(SmRestartStyleHint, SmCARD8, {std::string(1, static_cast<char>(SmRestartNever))});
}

void FinishLogOut(bool ending) {
    g_connection.logOutOpen = false;
    if (g_connection.sm == nullptr || g_connection.broken) {
        return;
    }
    SmcSaveYourselfDone(g_connection.sm, ending ? True : False);
}

// The manager's turn came: the question is asked outside libICE's read, which must not be
// entered again from the box's event loop.
void OnInteract(SmcConn, SmPointer) {
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        RunGuarded([] {
            if (!g_connection.logOutOpen) {
                return;  // answered on the way out meanwhile
            }
            const bool ending = QueryEndSession(g_connection.logOutArrived);
            if (g_connection.logOutOpen && !g_connection.broken) {
                SmcInteractDone(g_connection.sm, ending ? False : True);
            }
            FinishLogOut(ending);
        });
    });
}

void AskForTurn() {
    if (!g_connection.logOutOpen || g_connection.broken) {
        return;
    }
    if (SessionHasEnded()) {
        FinishLogOut(true);
        return;
    }
    if (SmcInteractRequest(g_connection.sm, SmDialogNormal, OnInteract, nullptr) == 0) {
        FinishLogOut(true);  // no turn to be had: the session goes on without a question
    }
}

void OnSaveYourself(SmcConn sm, SmPointer, int /*saveType*/, Bool shutdown, int interactStyle,
                    Bool /*fast*/) {
    // Nothing to save; a checkpoint asks nothing and ends nothing, whatever runs.
    if (shutdown == False || interactStyle == SmInteractStyleNone || SessionHasEnded() ||
        g_connection.logOutOpen) {
        SmcSaveYourselfDone(sm, True);
        return;
    }
    g_connection.logOutOpen = true;
    g_connection.logOutArrived = Clock::now();
    RunGuarded([] {
        if (CommandUnderWay()) {
            LeaveForEndOfSession();  // the manager will not wait for the whole command
        }
        RunWhenIdle(&AskForTurn);
    });
}

// After a log-out that allowed no question: the session is over.
void OnDie(SmcConn, SmPointer) {
    RunGuarded([] { EndProgramWithSession(); });
}

void OnNothingToDo(SmcConn, SmPointer) {}

void OnIoError(IceConn) {
    if (!g_connection.broken) {
        g_connection.broken = true;
        std::fprintf(stderr, "The connection to the session manager was lost.\n");
    }
}

void ReadConnection() {
    if (g_connection.broken) {
        return;
    }
    const IceProcessMessagesStatus status =
        IceProcessMessages(SmcGetIceConnection(g_connection.sm), nullptr, nullptr);
    if (status != IceProcessMessagesSuccess) {
        OnIoError(nullptr);
    }
    if (g_connection.broken && g_connection.notifier != nullptr) {
        g_connection.notifier->setEnabled(false);
    }
}

}  // namespace

bool JoinXsmpSessionManager() {
    if (g_connection.sm != nullptr || qEnvironmentVariableIsEmpty("SESSION_MANAGER") ||
        QCoreApplication::instance() == nullptr) {
        return false;
    }
    // libICE's own handler ends the program when the manager goes away.
    IceSetIOErrorHandler(OnIoError);
    SmcCallbacks callbacks{};
    callbacks.save_yourself.callback = OnSaveYourself;
    callbacks.die.callback = OnDie;
    callbacks.save_complete.callback = OnNothingToDo;
    callbacks.shutdown_cancelled.callback = OnNothingToDo;
    char* clientId = nullptr;
    char error[256] = "";
    g_connection.sm = SmcOpenConnection(nullptr, nullptr, SmProtoMajor, SmProtoMinor,
                                        SmcSaveYourselfProcMask | SmcDieProcMask |
                                            SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                                        &callbacks, nullptr, &clientId, sizeof error, error);
    std::free(clientId);
    if (g_connection.sm == nullptr) {
        std::fprintf(stderr, "Cannot join the session manager: %s\n", error);
        return false;
    }
    DescribeClient();
    g_connection.notifier =
        new QSocketNotifier(IceConnectionNumber(SmcGetIceConnection(g_connection.sm)),
                            QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_connection.notifier, &QSocketNotifier::activated, g_connection.notifier,
                     [] { ReadConnection(); });
    return true;
}

bool XsmpLogOutOpen() {
    return g_connection.logOutOpen;
}

void LeaveXsmpSessionManager() {
    if (g_connection.sm == nullptr) {
        return;
    }
    if (g_connection.logOutOpen) {
        FinishLogOut(true);
    }
    if (!g_connection.broken) {
        SmcCloseConnection(g_connection.sm, 0, nullptr);
    }
    delete g_connection.notifier;
    g_connection = Connection{};
}

#else

bool JoinXsmpSessionManager() {
    return false;
}
bool XsmpLogOutOpen() {
    return false;
}
void LeaveXsmpSessionManager() {}

#endif
