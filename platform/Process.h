// Starting child programs from a path and an argument vector, never through a shell. Every
// start first checks the program (platform/ProgramCheck.h) and starts it in the same step, so
// that nothing can come between the check and the start: what runs is what passed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ProgramCheck.h"
#include "platform/String.h"

struct SpawnResult {
    bool started = false;
    int osError = 0;     // errno of the failed start when !started and the check let it start
    ProgramTrust trust;  // the check: a refused or unreachable program was never started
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

class LeftChild;

struct RunResult {
    bool started = false;
    int osError = 0;  // when !started and the check let it start
    ProgramTrust trust;
    bool exited = false;      // ended by exit() rather than by a signal
    int exitStatus = 0;       // exit code, or the signal number when !exited
    std::string errorOutput;  // the first few KiB of its error output (not of its output)
    // Set when the wait was left before the child ended (nothing above it is known then).
    std::shared_ptr<const LeftChild> left;
};

struct WaitOptions {
    // How a child whose wait was left ended, told on the thread that collected it.
    std::function<void(const RunResult&)> whenLeftEnds;
    // Where the error output is kept when the temporary folder ($TMPDIR, else /tmp) cannot
    // take it (missing, full, not a folder): this private state folder of ours
    // (platform/StateFile.h). Null: nowhere.
    const char* spareFolder = nullptr;
};

// Starts the program the same way and waits, without time limit, until it has ended. The wait
// goes through WaitForDescriptor, so a window kept alive there is painted meanwhile. What the
// child writes to its error output goes to a file without a name, read when it has ended; its
// output goes to /dev/null. Neither blocks on a full pipe nor dies writing to a closed one,
// even once we are gone. Everything the wait needs (a thread that collects the child, the
// descriptor it signals) is had before the child starts: when it cannot be had, nothing starts.
// When the wait is left (platform/Wait.h), it returns at once with `left` set: the child runs
// on, and the thread collects it when it ends and hands how it ended to `whenLeftEnds` (if
// given), on that thread.
RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv,
                       WaitOptions options = {});

// A waited-for child whose wait was left. It is safe to ask from any thread.
class LeftChild {
public:
    virtual ~LeftChild() = default;
    // How it ended once it has (started and exit fields, error output), nothing while it runs.
    virtual std::optional<RunResult> Outcome() const = 0;
    // Waits again, as SpawnAndWait waits, until it has ended; false when this wait was left.
    virtual bool WaitUntilEnded() const = 0;
};

// For the program's first line: a write to a closed pipe fails instead of ending us (a start-up
// warning to a standard error nobody reads), and SIGCHLD is back to its default, so that a
// launcher that ignored it does not hide how our children ended.
void SetProcessSignals();
