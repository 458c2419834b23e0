// The session manager's connection, left unread while a command is under way, so that a
// log-out is answered after the command and never in the middle of it (a checkpoint, which
// asks nothing, is read at once); and what kind of save request Qt is reading, which Qt itself
// does not tell.
//
// Qt offers no way to defer the session manager's messages, so this part works under Qt. It
// relies on these internals, each checked by tests/platform/qt/SessionManagerTest.cpp, which
// runs Qt's own xcb plugin against a test session manager:
// - Qt's xcb platform plugin reads the connection (XSMP over libICE) from a QSocketNotifier on
//   the ICE connection's socket. Its activation reaches that notifier as a QEvent::SockAct,
//   which an application-wide event filter sees first; a disabled notifier leaves the message
//   in the socket.
// - libICE reads one whole message per IceProcessMessages call and nothing beyond it, so the
//   socket holds exactly what is unread, and the first message there is the one read next.
//   Its shutdown flag is peeked there (MSG_PEEK) before the plugin reads it: a SaveYourself
//   without shutdown is a checkpoint.
// - libICE's connection watch (IceAddConnectionWatch) names the connection's socket.
// - libICE's IO error handler is process-wide (IceSetIOErrorHandler). Its default ends the
//   program when the session manager goes away; ours marks the connection dead instead.
// - The plugin's SaveYourself callback emits QGuiApplication::commitDataRequest and reports
//   the save done once the handlers have returned.
// - QGuiApplication's destructor runs the post routines (qAddPostRoutine) before it deletes
//   the session manager, so a save request still unread is answered there.
#pragma once

#include <chrono>

// Installs the hold. Without libICE (built without it) this does nothing.
void HoldSessionManagerDuringCommands();

// Whether a connection is held unread until the running command has ended.
bool SessionManagerConnectionHeld();

// Lets the connections held during a command be read again; while a command is still under
// way, once it has ended (platform/Command.h RunWhenIdle).
void ReadHeldConnections();

enum class SaveRequest {
    endOfSession,  // a log-out: ask
    checkpoint,    // a save while the session goes on: nothing to ask
    onTheWayOut,   // read as the program ends: it was answered already, or needs no question
};
// The save request that Qt is reading now. A log-out when not known.
SaveRequest CurrentSaveRequest();
// When it came: for one held during a command, when it was held.
using SaveRequestClock = std::chrono::steady_clock;
SaveRequestClock::time_point CurrentSaveRequestArrival();

// Reads the save requests still waiting in the connection, answering each without a
// question. Runs as the application ends, whatever ended it, so that the session manager is
// never left waiting for a save that this program will not report.
void AnswerUnreadSaveRequests();
