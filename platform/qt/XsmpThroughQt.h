// XSMP through Qt: the session manager that Qt's xcb plugin joins by itself when its
// QApplication starts. Its commit-data request (a save asked for by the session manager) and
// its Die: a log-out that allows interaction asks the dialog (platform/qt/SessionEnd); a
// checkpoint, a log-out that allows none, and one that comes when the question was answered
// already ask nothing, and the save is reported done. The connection is held during a command
// (platform/qt/SessionManagerHold), so that a log-out is read after it.
#pragma once

// Needs the QApplication. Does nothing when Qt was built without session management.
void WatchXsmpThroughQt();
