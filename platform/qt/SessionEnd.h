// The end of the user's session, or a request to stop (SIGTERM, SIGHUP, SIGINT): the open
// dialog is asked through WM_QUERYENDSESSION. TRUE ends the dialog without saving, the way
// Escape does, and the program leaves through ExitInstance; FALSE keeps it running.
#pragma once

// A stop signal or a log-out that arrives during a long command (BusyScope) is answered when
// the command has ended. Needs the QApplication; safe to call more than once.
void InstallSessionEndHandling();
// Asks the open dialog and acts on its answer; true when the program is ending.
bool QueryEndSession();
// True once the dialog agreed to the end of the session. The question has then been asked
// and answered for this run: the program ends as the end of a session ends it, with the
// platform's clean-up but without the application's own exit routine and its question.
bool SessionHasEnded();
