// The end of the user's session (the desktop's log-out), or a request to stop: the open
// dialog is asked through WM_QUERYENDSESSION, once, whichever routes report it. TRUE ends the
// dialog without saving, the way Escape does, and the program leaves without asking again
// (SessionHasEnded); FALSE keeps it running and, for a log-out, asks the session manager to
// cancel the shutdown. When it may be asked is for platform/Command.h to say (RunWhenIdle).
//
// The routes in, each picked at start-up by platform/qt/SessionEndSources
// (ChooseSessionEndRoutes, InstallSessionEndHandling):
// - SIGTERM, SIGHUP, SIGINT: platform/qt/StopSignals (WatchStopSignals), answered by
//   AnswerStopSignal below.
// - XSMP through Qt (Qt's xcb plugin): platform/qt/XsmpThroughQt (WatchXsmpThroughQt, its
//   commit-data request), with the connection held during a command by
//   platform/qt/SessionManagerHold (HoldSessionManagerDuringCommands).
// - XSMP of our own (libSM, where Qt has none, as on Wayland): platform/qt/XsmpClient
//   (JoinXsmpSessionManager, its SaveYourself and interaction).
// - GNOME's session manager on D-Bus: platform/qt/GnomeSession (JoinGnomeSession, the
//   ClientPrivate signals), whose rules are platform/qt/GnomeEndSession. GNOME's own dialog
//   asks there, so nothing here is asked: platform/qt/DesktopEndDialog answers for the dialog
//   (EndOfSessionWouldAsk, AgreeToEndOfSession, EndProgramWithSession), and
//   platform/qt/DesktopAnswer gives the exit's question the answer its Log Out gave.
#pragma once

#include <chrono>

// Asks the open dialog and acts on its answer; true when the program is ending. A request that
// `arrived` before the last question was answered (a log-out and a stop signal that come
// together) gets that answer, without a second question.
bool QueryEndSession(
    std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now());
// True once the dialog agreed to the end of the session. The question has then been asked
// and answered for this run: the program ends as the end of a session ends it, with the
// platform's clean-up but without the application's own exit routine and its question.
bool SessionHasEnded();
// The session manager told the program to end (Die) after a log-out without a question.
void MarkSessionEnded();

// A stop signal (one or a burst of them): a long command that allows it is ended now, and
// the question is asked once the command has ended.
void AnswerStopSignal();
