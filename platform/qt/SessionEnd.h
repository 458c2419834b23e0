// The end of the user's session (the session manager's log-out), or a request to stop
// (SIGTERM, SIGHUP, SIGINT): the open dialog is asked through WM_QUERYENDSESSION. TRUE ends
// the dialog without saving, the way Escape does, and the program leaves without asking again
// (SessionHasEnded); FALSE keeps it running and, for a log-out, asks the session manager to
// cancel the shutdown.
//
// The requests come from platform/qt/StopSignals (the signals), platform/qt/CommitDataRequest
// (Qt's session manager) and platform/qt/SessionManagerHold (which keeps the session manager's
// connection unread during a command). This file holds the question and when it may be asked.
#pragma once

// A stop signal or a log-out that arrives during a command (a BusyScope, or a box or file
// dialog the command opened) ends the command when it allows that (Leaving::
// byUserOrEndOfSession), and is answered after the whole command. Needs the QApplication;
// safe to call more than once.
void InstallSessionEndHandling();
// Asks the open dialog and acts on its answer; true when the program is ending.
bool QueryEndSession();
// True once the dialog agreed to the end of the session. The question has then been asked
// and answered for this run: the program ends as the end of a session ends it, with the
// platform's clean-up but without the application's own exit routine and its question.
bool SessionHasEnded();

// For the sources of the requests.
// A command is under way while it is busy, while our question is open, and while any box or
// file dialog of it is open over the dialog. A request is answered only after it.
bool CommandUnderWay();
bool QuestionOpen();
// Calls `task` again once the command has ended: after the whole busy command (its handler
// included), or, for a box, a moment later, to look again.
void RetryAfterCommand(void (*task)());
// The session manager told the program to end (Die) after a log-out without a question.
void MarkSessionEnded();
