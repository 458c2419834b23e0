// The one place that picks, at start-up, the routes by which the end of the session reaches
// platform/qt/SessionEnd (the routes are listed in its header). The stop signals are always
// heard. Of the desktop's session managers one route is taken, so that one end of the session
// comes in once:
// - GNOME's, when org.gnome.SessionManager is on the session bus. Its XSMP server is the same
//   manager, so neither Qt nor this program joins it over XSMP too: SESSION_MANAGER is hidden
//   from Qt while the QApplication starts (Qt's xcb plugin joins it then), and given back for
//   the programs this one starts.
// - Else XSMP through Qt, where Qt speaks it (its xcb plugin, built with session management).
// - Else XSMP of this program's own, when SESSION_MANAGER names a manager (Wayland under
//   Plasma, say). Also when GNOME would not take this program as a client.
#pragma once

enum class XsmpRoute { none, throughQt, ofOurOwn };

struct SessionFacts {
    bool gnomeOnBus = false;        // org.gnome.SessionManager has an owner
    bool gnomeJoined = false;       // it took this program as a client
    bool xsmpManagerNamed = false;  // SESSION_MANAGER is set
    bool qtSpeaksXsmp = false;      // Qt's platform is xcb, with session management
};

struct SessionEndRoutes {
    bool hideXsmpFromQt = false;  // while the QApplication starts
    bool gnome = false;           // ask GNOME to take this program as a client
    XsmpRoute xsmp = XsmpRoute::none;
};

// gnomeJoined and qtSpeaksXsmp are known only once the QApplication exists; the first answer
// (hideXsmpFromQt) does not depend on them.
SessionEndRoutes ChooseSessionEndRoutes(const SessionFacts& facts);

// Before the QApplication: finds out whether GNOME's manager runs and, if so, hides
// SESSION_MANAGER from Qt.
void PrepareSessionEndHandling();
// Needs the QApplication: gives SESSION_MANAGER back and installs the routes. A request that
// arrives during a command (a BusyScope, or a box or file dialog of ours) ends the command when
// it allows that (Leaving::byUserOrEndOfSession), and is answered after the whole command. Safe
// to call more than once; without the preparation GNOME's manager is looked for here.
void InstallSessionEndHandling();
// Whether a session manager's log-out has reached the program and waits for the running
// command to end (held unread by Qt's route, read and deferred by ours).
bool LogOutWaitsForCommand();
// As the program ends, before the QApplication goes: answers what a manager still waits for
// and leaves it.
void FinishSessionEndHandling();
