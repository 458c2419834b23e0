// Starting child programs from a path and an argument vector, never through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/String.h"

struct SpawnResult {
    bool started = false;
    int osError = 0;  // errno of the failed start when !started
};

// How a child program ended.
struct ChildEnd {
    bool exited = false;  // ended by exit() rather than by a signal
    int status = 0;       // exit code, or the signal number when !exited
};

// Starts the program in a session of its own, with default signal handling, stdin from
// /dev/null, no descriptors beyond 0-2, and returns at once. The child outlives us and our
// terminal; a thread of ours collects it when it ends, so no zombie is left, and hands how it
// ended to `whenEnded` (if given) on that thread. Its output and error output go to
// `outputFd` (a file of the caller's), or to /dev/null: never where ours go, since a pipe we
// held could kill it with SIGPIPE once its reader is gone.
SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv,
                          std::function<void(const ChildEnd&)> whenEnded = {}, int outputFd = -1);

struct RunResult {
    bool started = false;
    int osError = 0;          // when !started
    bool exited = false;      // ended by exit() rather than by a signal
    int exitStatus = 0;       // exit code, or the signal number when !exited
    std::string errorOutput;  // the first few KiB of what it wrote (output and error output)
    bool left = false;        // the wait was left before the child ended (nothing above is known)
};

// Starts the program the same way and waits, without time limit, until it has ended. The wait
// goes through WaitForDescriptor, so a window kept alive there is painted meanwhile. What the
// child writes goes to a file without a name, read when it has ended: it never blocks on a
// full pipe nor dies writing to a closed one, even once we are gone. When the wait is left
// (platform/Wait.h), it returns at once with `left` set: the child runs on, and a thread of
// ours collects it when it ends and hands how it ended to `whenLeftEnds` (if given).
RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv,
                       std::function<void(const ChildEnd&)> whenLeftEnds = {});

// For the program's first line: a write to a closed pipe fails instead of ending us (a start-up
// warning to a standard error nobody reads), and SIGCHLD is back to its default, so that a
// launcher that ignored it does not hide how our children ended.
void SetProcessSignals();
