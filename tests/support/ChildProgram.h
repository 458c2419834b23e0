// Child processes for the test bed: helpers run to their end under a time limit, and
// servers that die with the test program instead of outliving a crashed run.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

namespace kvtest {

struct ProgramRun {
    bool timedOut = false;
    int exitCode = -1;   // -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

// Runs argv[0] (an absolute path) with argv; a program that outlives the timeout is killed.
// Throws when the program cannot be started.
ProgramRun RunProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout);

// Starts argv[0] in the background with stdin from /dev/null and stdout and stderr appended
// to outputFile. The child is killed when this process dies, however it dies.
pid_t StartBackground(const std::vector<std::string>& argv, const std::string& outputFile);

// Describes a finished program run for a failure message.
std::string Describe(const std::vector<std::string>& argv, const ProgramRun& result);

// Where a program is installed: the configured path when it exists, else a search of PATH
// and the sbin folders (the server lives in /usr/sbin, outside a user's PATH).
std::string FindProgram(const std::string& configured, const std::string& name);

}  // namespace kvtest
