// The end of the user's session, or a request to stop (SIGTERM, SIGHUP, SIGINT): the open
// dialog is asked through WM_QUERYENDSESSION. TRUE ends the dialog without saving, the way
// Escape does, and the program leaves through ExitInstance; FALSE keeps it running.
#pragma once

// A stop signal that arrives during a long command (BusyScope) is answered when it ends; the
// session manager is refused while a command runs. Needs the QApplication; safe to call more
// than once.
void InstallSessionEndHandling();
// Asks the open dialog and acts on its answer; true when the program is ending.
bool QueryEndSession();
