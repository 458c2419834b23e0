#include "platform/qt/SessionManagerHold.h"

#include "platform/Command.h"

#ifdef KV_HAVE_ICE

#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/HandlerGuard.h"

// Last: the X headers define Bool and Status as macros.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SM.h>

namespace {

struct Connection {
    IceConn ice;
    int socket;
    bool broken = false;
    // When a save request held during a command came: it arrived then, not when it is read.
    std::optional<SaveRequestClock::time_point> heldSince;
};

std::vector<Connection> g_connections;
std::vector<QPointer<QSocketNotifier>> g_heldNotifiers;
SaveRequest g_currentSaveRequest = SaveRequest::endOfSession;
SaveRequestClock::time_point g_currentArrival;
bool g_onTheWayOut = false;

Connection* Find(int socket) {
    auto found = std::find_if(g_connections.begin(), g_connections.end(),
                              [socket](const Connection& c) { return c.socket == socket; });
    return found == g_connections.end() ? nullptr : &*found;
}

void WatchIceConnection(IceConn connection, IcePointer, Bool opening, IcePointer*) {
    const int socket = IceConnectionNumber(connection);
    if (opening) {
        g_connections.push_back({connection, socket, false, std::nullopt});
    } else {
        std::erase_if(g_connections, [socket](const Connection& c) { return c.socket == socket; });
    }
}

// libICE's own handler ends the program when the session manager goes away (it crashed, or
// the desktop was restarted): the program would end without a word and without its question.
// Instead the connection is only marked as dead and no longer read; the program goes on
// without a session manager, as it does when there is none.
void OnIceIoError(IceConn connection) {
    Connection* known = Find(IceConnectionNumber(connection));
    if (known != nullptr && !known->broken) {
        known->broken = true;
        std::fprintf(stderr, "The connection to the session manager was lost.\n");
    }
}

bool Readable(int socket) {
    pollfd entry{socket, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

// The first message waiting in the socket, as far as it tells a save request.
enum class NextMessage { other, logOut, checkpoint };

// XSMP's SaveYourself: major and minor opcode, two unused bytes, the length (4 bytes), then
// save type, shutdown, interact style and fast, and four unused bytes.
constexpr std::size_t kShutdown = 9;
constexpr std::size_t kSaveYourselfSize = 16;

NextMessage PeekNextMessage(int socket) {
    unsigned char bytes[kSaveYourselfSize];
    const ssize_t got = recv(socket, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    // Major opcode 0 is ICE's own; the session protocol's messages carry another.
    if (got < 2 || bytes[0] == 0 || bytes[1] != SM_SaveYourself) {
        return NextMessage::other;
    }
    if (got <= static_cast<ssize_t>(kShutdown)) {
        return NextMessage::logOut;  // not all there yet: the safe guess asks
    }
    return bytes[kShutdown] != 0 ? NextMessage::logOut : NextMessage::checkpoint;
}

void RecordSaveRequest(NextMessage next, SaveRequestClock::time_point arrival) {
    if (next == NextMessage::other) {
        return;
    }
    g_currentArrival = arrival;
    if (g_onTheWayOut) {
        g_currentSaveRequest = SaveRequest::onTheWayOut;
    } else {
        g_currentSaveRequest =
            next == NextMessage::checkpoint ? SaveRequest::checkpoint : SaveRequest::endOfSession;
    }
}

void ReadHeldConnectionsTask() {
    ReadHeldConnections();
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
        Connection* connection =
            notifier != nullptr ? Find(static_cast<int>(notifier->socket())) : nullptr;
        if (connection == nullptr) {
            return false;
        }
        if (connection->broken) {
            notifier->setEnabled(false);  // at its end for good: it would only report that
            return true;
        }
        // A notifier enabled again in the middle of an event dispatch can fire once with
        // nothing to read (Qt's glib dispatcher leaves its new poll record's result unset),
        // and libICE ends the program when a read finds nothing.
        if (!Readable(connection->socket)) {
            return true;
        }
        const NextMessage next = PeekNextMessage(connection->socket);
        // A checkpoint asks nothing and ends nothing, so it is answered at once, whatever runs:
        // the desktop's session save must not wait for a command (or for a hung
        // administration program at exit).
        if (!CommandUnderWay() || next == NextMessage::checkpoint) {
            RecordSaveRequest(next, connection->heldSince.value_or(SaveRequestClock::now()));
            if (next != NextMessage::other) {
                connection->heldSince.reset();
            }
            return false;
        }
        if (next == NextMessage::logOut) {
            // A long command that allows it is ended now: the session manager will not wait.
            RunGuarded([] { LeaveForEndOfSession(); });
        }
        if (!connection->heldSince && next != NextMessage::other) {
            connection->heldSince = SaveRequestClock::now();
        }
        notifier->setEnabled(false);
        g_heldNotifiers.emplace_back(notifier);
        RunWhenIdle(&ReadHeldConnectionsTask);
        return true;
    }
};

}  // namespace

void HoldSessionManagerDuringCommands() {
    IceSetIOErrorHandler(OnIceIoError);
    IceAddConnectionWatch(WatchIceConnection, nullptr);
    QCoreApplication::instance()->installEventFilter(new IceHold(QCoreApplication::instance()));
    qAddPostRoutine(&AnswerUnreadSaveRequests);
}

void ReadHeldConnections() {
    if (g_heldNotifiers.empty()) {
        return;
    }
    if (CommandUnderWay()) {
        RunWhenIdle(&ReadHeldConnectionsTask);
        return;
    }
    for (const QPointer<QSocketNotifier>& notifier : std::exchange(g_heldNotifiers, {})) {
        if (notifier != nullptr) {
            notifier->setEnabled(true);
        }
    }
}

bool SessionManagerConnectionHeld() {
    return !g_heldNotifiers.empty();
}

SaveRequest CurrentSaveRequest() {
    return g_currentSaveRequest;
}

SaveRequestClock::time_point CurrentSaveRequestArrival() {
    return g_currentArrival;
}

void AnswerUnreadSaveRequests() {
    g_onTheWayOut = true;
    // Each save request is read as the plugin reads it, so that the plugin reports it done;
    // anything else (a Die, say) is left: the program is ending anyway.
    for (std::size_t i = 0; i < g_connections.size(); ++i) {
        const Connection connection = g_connections[i];
        while (!connection.broken && Readable(connection.socket) &&
               PeekNextMessage(connection.socket) != NextMessage::other) {
            RecordSaveRequest(NextMessage::logOut, SaveRequestClock::now());
            if (IceProcessMessages(connection.ice, nullptr, nullptr) != IceProcessMessagesSuccess ||
                Find(connection.socket) == nullptr) {
                break;
            }
        }
    }
}

#else

void HoldSessionManagerDuringCommands() {}
bool SessionManagerConnectionHeld() {
    return false;
}
void ReadHeldConnections() {}
SaveRequest CurrentSaveRequest() {
    return SaveRequest::endOfSession;
}
SaveRequestClock::time_point CurrentSaveRequestArrival() {
    return SaveRequestClock::now();
}
void AnswerUnreadSaveRequests() {}

#endif
