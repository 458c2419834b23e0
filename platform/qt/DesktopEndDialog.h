// When the desktop's own end-session dialog asks the user (GNOME's), this program asks
// nothing: it tells the desktop whether its question would ask, takes the dialog's Log Out as
// the answer OK, and ends when the desktop ends it.
#pragma once

// Whether the end of the session would ask the user now: the open dialog's own answer (the
// application's CWinApp::m_endOfSessionWouldAsk; it asks when that is unset). False once the
// dialog has gone or the end of the session was agreed to.
bool EndOfSessionWouldAsk();

// The user agreed in the desktop's dialog: once any command has ended, the dialog ends and the
// session counts as ended. The program's exit routine then runs with its question answered OK
// (platform/qt/DesktopAnswer.h), so the server is stopped as after an OK, in the exit's window.
void AgreeToEndOfSession();
bool AgreedInTheDesktopsDialog();

// The desktop ends the program now: a long command that allows it is left, the dialog ends,
// every event loop returns, and the program leaves as an agreed end of the session does.
void EndProgramWithSession();
