// The end of the user's session (the session manager's log-out), or a request to stop
// (SIGTERM, SIGHUP, SIGINT): the open dialog is asked through WM_QUERYENDSESSION. TRUE ends
// the dialog without saving, the way Escape does, and the program leaves without asking again
// (SessionHasEnded); FALSE keeps it running and, for a log-out, asks the session manager to
// cancel the shutdown.
#pragma once

// A stop signal or a log-out that arrives during a command (a BusyScope, or a box or file
// dialog the command opened) is answered when the command has ended. Needs the QApplication;
// safe to call more than once.
void InstallSessionEndHandling();
// Asks the open dialog and acts on its answer; true when the program is ending.
bool QueryEndSession();
// True once the dialog agreed to the end of the session. The question has then been asked
// and answered for this run: the program ends as the end of a session ends it, with the
// platform's clean-up but without the application's own exit routine and its question.
bool SessionHasEnded();
