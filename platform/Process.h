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
// ended to `whenEnded` (if given) on that thread. Its output goes where ours goes.
SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv,
                          std::function<void(const ChildEnd&)> whenEnded = {});

struct RunResult {
    bool started = false;
    int osError = 0;          // when !started
    bool exited = false;      // ended by exit() rather than by a signal
    int exitStatus = 0;       // exit code, or the signal number when !exited
    std::string errorOutput;  // the first few KiB of what it wrote to stderr
    bool left = false;        // the wait was left before the child ended (nothing above is known)
};

// Starts the program the same way and waits, without time limit, until it has ended. The wait
// goes through WaitForDescriptor, so a window kept alive there is painted meanwhile. When the
// wait is left (platform/Wait.h), it returns at once with `left` set: the child runs on, its
// error output is still read (so it never blocks on the pipe or dies writing to a closed one)
// and it is collected when it ends, by a thread of ours.
RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv);
