// SIGTERM, SIGHUP and SIGINT as requests to stop: the signal handler only writes to a pipe
// (a self-pipe), and the window's thread reads it through a socket notifier, so the request
// is handled like any other event, never inside the signal handler.
#pragma once

#include <functional>

// Installs the handlers for the three signals; `onStop` then runs on the window's thread once
// for each burst of them. Needs the QApplication. False (with a line on stderr) when the pipe
// cannot be made; the signals then keep their default action.
bool WatchStopSignals(std::function<void()> onStop);
