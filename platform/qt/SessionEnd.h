// The end of the user's session (the session manager's log-out), or a request to stop
// (SIGTERM, SIGHUP, SIGINT): the open dialog is asked through WM_QUERYENDSESSION. TRUE ends
// the dialog without saving, the way Escape does, and the program leaves without asking again
// (SessionHasEnded); FALSE keeps it running and, for a log-out, asks the session manager to
// cancel the shutdown.
//
// This file holds the question. The requests come from platform/qt/StopSignals (the signals)
// and platform/qt/CommitDataRequest (Qt's session manager), installed by
// platform/qt/SessionEndSources; when they may be answered is platform/Command.h's
// (RunWhenIdle).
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
