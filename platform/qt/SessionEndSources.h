// Where the requests to end come from: the stop signals (platform/qt/StopSignals), the
// session manager's connection (platform/qt/SessionManagerHold) and its save requests
// (platform/qt/CommitDataRequest). Each asks the question of platform/qt/SessionEnd.
#pragma once

// A stop signal or a log-out that arrives during a command (a BusyScope, or a box or file
// dialog of ours) ends the command when it allows that (Leaving::byUserOrEndOfSession), and
// is answered after the whole command. Needs the QApplication; safe to call more than once.
void InstallSessionEndHandling();
