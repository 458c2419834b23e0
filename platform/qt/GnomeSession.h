// GNOME's session manager (gnome-session) as a route of the end of the session: this program
// registers as its client on the session bus (org.gnome.SessionManager.RegisterClient) and
// hands the signals of its client object (org.gnome.SessionManager.ClientPrivate) to
// platform/qt/GnomeEndSession, which says what they mean here.
#pragma once

// Whether org.gnome.SessionManager has an owner on the session bus. Asked before the
// QApplication exists, since the answer decides whether Qt may join the session manager over
// XSMP: through a private connection of its own, closed again, which QtDBus allows then.
// False without a session bus.
bool GnomeSessionManagerOnBus();

// Registers with the manager as `appId` (the desktop entry's name) and the startup id the
// manager gave in DESKTOP_AUTOSTART_ID, which the program's children do not inherit. Needs the
// QApplication. False, with a line on stderr, when the manager refused or did not answer.
bool JoinGnomeSession(const char* appId);

// As the program ends: answers an EndSession still pending, else leaves the session.
void LeaveGnomeSession();
