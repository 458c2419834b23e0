// Qt's session manager: its commit-data request (a save asked for by the session manager) and
// its Die. A log-out that allows interaction asks the dialog (platform/qt/SessionEnd); a
// checkpoint, a log-out that allows none, and one that comes when the question was answered
// already ask nothing, and the save is reported done.
#pragma once

// Needs the QApplication. Does nothing when Qt was built without session management.
void WatchCommitDataRequests();
