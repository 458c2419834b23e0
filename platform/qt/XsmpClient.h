// An XSMP connection of this program's own (libSM), for a session manager that Qt does not
// join: Qt speaks XSMP only in its xcb plugin, so a program shown natively on Wayland (under
// Plasma's ksmserver, say) would hear nothing before the final signal.
//
// It answers as Qt's route does (platform/qt/XsmpThroughQt): a checkpoint (a save without
// shutdown) asks nothing and is answered at once, whatever runs; a log-out that allows a
// question asks for the manager's turn and asks platform/qt/SessionEnd, once any command has
// ended (a long command that allows it is ended first), and on Cancel asks the manager to
// cancel the shutdown; a log-out that allows no question asks nothing; Die ends the program
// as an agreed end of the session does.
#pragma once

// Opens the connection named by SESSION_MANAGER. Needs the QApplication. False when there is
// none or the manager refused it (with a line on stderr then).
bool JoinXsmpSessionManager();

// Whether a log-out has been read and is being answered: waiting for a command to end, for
// the manager's turn, or for the question.
bool XsmpLogOutOpen();

// As the program ends: a log-out not answered yet is reported done without a question, and
// the connection is closed.
void LeaveXsmpSessionManager();
