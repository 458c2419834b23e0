// The end of the user's session, or a request to stop (SIGTERM, SIGHUP, SIGINT): the open
// dialog is asked through WM_QUERYENDSESSION. TRUE ends the dialog without saving, the way
// Escape does, and the program leaves through ExitInstance; FALSE keeps it running.
#pragma once

// Needs the QApplication; safe to call more than once.
void InstallSessionEndHandling();
// Asks the open dialog and acts on its answer; true when the program is ending.
bool QueryEndSession();
