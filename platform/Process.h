// Starting child programs from a path and an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/String.h"

struct SpawnResult {
    bool started = false;
    int osError = 0;  // errno of the failed start when !started
};

// Starts the program in a session of its own, with default signal handling, stdin from
// /dev/null, no descriptors beyond 0-2, and returns at once. The child outlives us and our
// terminal; a thread of ours collects it when it ends, so no zombie is left.
SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv);

struct RunResult {
    bool started = false;
    int osError = 0;          // when !started
    bool exited = false;      // ended by exit() rather than by a signal
    int exitStatus = 0;       // exit code, or the signal number when !exited
    std::string errorOutput;  // the first few KiB of what it wrote to stderr
};

// Starts the program the same way and waits, without time limit, until it has ended. The wait
// goes through WaitForDescriptor, so a window kept alive there is painted meanwhile.
RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv);
