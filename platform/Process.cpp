#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Command.h"
#include "platform/Descriptor.h"
#include "platform/Wait.h"

namespace {

constexpr size_t kErrorOutputLimit = 4096;

// The child's 0-2 are rearranged by the spawn; a descriptor of ours down there would be
// overwritten before it is moved.
int KeepAbove2(int fd) {
    if (fd < 0 || fd > 2) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// A file with no name, for a waited-for child's output: nobody else can open it, it goes with
// its last descriptor, and unlike a pipe it never blocks the child nor kills it with SIGPIPE
// once we stop reading (a child whose wait was left, or that outlives us).
int OpenUnnamedFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string base = folder != nullptr && *folder == '/' ? folder : "/tmp";
    int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = base + "/korvander-output.XXXXXX";  // a file system without O_TMPFILE
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    return KeepAbove2(fd);
}

// The first bytes of a file, read from its start whatever its offset.
std::string StartOf(int fd, size_t limit) {
    std::string kept(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        const ssize_t read = ::pread(fd, kept.data() + got, limit - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            break;
        }
        got += static_cast<size_t>(read);
    }
    kept.resize(got);
    return kept;
}

// What every child gets: a session of its own, default signal handling with nothing blocked,
// stdin from /dev/null, stdout and stderr into `outputFd` (/dev/null when there is none, never
// where ours go: a pipe we held could kill it with SIGPIPE), nothing open beyond 0-2.
class SpawnSettings {
public:
    explicit SpawnSettings(int outputFd) {
        m_error = ::posix_spawnattr_init(&m_attributes);
        if (m_error != 0) {
            return;
        }
        m_haveAttributes = true;
        m_error = ::posix_spawn_file_actions_init(&m_actions);
        if (m_error != 0) {
            return;
        }
        m_haveActions = true;
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        m_error = ::posix_spawnattr_setflags(&m_attributes, flags);
        if (m_error == 0) {
            m_error = ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        }
        if (m_error == 0) {
            m_error = ::posix_spawnattr_setsigmask(&m_attributes, &none);
        }
        if (m_error == 0) {
            m_error = ::posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        }
        for (const int target : {1, 2}) {
            if (m_error != 0) {
                break;
            }
            m_error = outputFd >= 0
                          ? ::posix_spawn_file_actions_adddup2(&m_actions, outputFd, target)
                          : ::posix_spawn_file_actions_addopen(&m_actions, target, "/dev/null",
                                                               O_WRONLY, 0);
        }
        if (m_error == 0) {
            m_error = ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
        }
    }
    ~SpawnSettings() {
        if (m_haveActions) {
            ::posix_spawn_file_actions_destroy(&m_actions);
        }
        if (m_haveAttributes) {
            ::posix_spawnattr_destroy(&m_attributes);
        }
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // errno of a failed start (the exec's own included), else 0 with `child` set.
    int Spawn(const CString& program, const std::vector<CString>& argv, pid_t& child) {
        if (m_error != 0) {
            return m_error;
        }
        std::vector<char*> pointers;
        if (argv.empty()) {
            pointers.push_back(const_cast<char*>(program.c_str()));
        }
        for (const CString& argument : argv) {
            pointers.push_back(const_cast<char*>(argument.c_str()));
        }
        pointers.push_back(nullptr);
        return ::posix_spawn(&child, program.c_str(), &m_actions, &m_attributes, pointers.data(),
                             environ);
    }

private:
    posix_spawnattr_t m_attributes{};
    posix_spawn_file_actions_t m_actions{};
    bool m_haveAttributes = false;
    bool m_haveActions = false;
    int m_error = 0;
};

// Blocks every signal in this thread for a while; a thread started meanwhile keeps that mask.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &m_previous);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

int WaitForChild(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

ChildEnd EndOf(int status) {
    ChildEnd end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return end;
}

// Work on a thread of its own, for a child that may run far longer than any command. Signals
// stay with the window's thread. Without a thread to spare the work is dropped: the child is
// then a zombie until we end, which is all it costs.
template <typename Work>
void RunAside(Work&& work) {
    SignalsBlocked blocked;
    try {
        std::thread(std::forward<Work>(work)).detach();
    } catch (const std::system_error&) {
    }
}

// A detached child is still ours to collect.
void ReapWhenEnded(pid_t child, std::function<void(const ChildEnd&)> whenEnded) {
    RunAside([child, whenEnded = std::move(whenEnded)] {
        int status = 0;
        if (WaitForChild(child, &status) != 0 || !whenEnded) {
            return;
        }
        try {
            whenEnded(EndOf(status));
        } catch (...) {
            // Nobody on this thread could report it; the end simply goes unreported.
        }
    });
}

// With SIGCHLD ignored the kernel reaps children itself and waitpid loses their status.
class ChildStatusKept {
public:
    ChildStatusKept() {
        ::sigaction(SIGCHLD, nullptr, &m_previous);
        const bool ignored =
            (m_previous.sa_flags & SA_SIGINFO) == 0 && m_previous.sa_handler == SIG_IGN;
        if (ignored || (m_previous.sa_flags & SA_NOCLDWAIT) != 0) {
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            ::sigaction(SIGCHLD, &defaults, nullptr);
            m_changed = true;
        }
    }
    ~ChildStatusKept() {
        if (m_changed) {
            ::sigaction(SIGCHLD, &m_previous, nullptr);
        }
    }
    ChildStatusKept(const ChildStatusKept&) = delete;
    ChildStatusKept& operator=(const ChildStatusKept&) = delete;

private:
    struct sigaction m_previous {};
    bool m_changed = false;
};

// The rest of a child whose wait was left: it is collected when it ends, and its output file
// closed; then `whenEnded` hears how it ended.
void FinishAside(pid_t child, Descriptor output, std::function<void(const ChildEnd&)> whenEnded) {
    RunAside([child, output = std::move(output), whenEnded = std::move(whenEnded)]() mutable {
        int status = 0;
        const int error = WaitForChild(child, &status);
        output.Reset();
        if (error != 0 || !whenEnded) {
            return;
        }
        try {
            whenEnded(EndOf(status));
        } catch (...) {
            // Nobody on this thread could report it; the end simply goes unreported.
        }
    });
}

// Waits, in the window-friendly way, until the child has ended; false when the wait was left
// first. Without a pidfd (kernels before 5.3) the wait is a blocking one aside that cannot be
// left.
bool WaitUntilEnded(pid_t child, int childEnd, int& status, int& waitError) {
    if (childEnd < 0) {
        WaitForWork([&] { waitError = WaitForChild(child, &status); });
        return true;
    }
    while (WaitForDescriptor(childEnd, POLLIN) == 0) {
        if (LeaveRequested()) {
            return false;
        }
    }
    waitError = WaitForChild(child, &status);  // it has ended: this returns at once
    return true;
}

RunResult NotStarted(int error) {
    RunResult result;
    result.osError = error;
    return result;
}

}  // namespace

SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv,
                          std::function<void(const ChildEnd&)> whenEnded, int outputFd) {
    SpawnSettings settings(outputFd);
    pid_t child = 0;
    if (const int error = settings.Spawn(program, argv, child)) {
        return {.started = false, .osError = error};
    }
    ReapWhenEnded(child, std::move(whenEnded));
    return {.started = true, .osError = 0};
}

RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv,
                       std::function<void(const ChildEnd&)> whenLeftEnds) {
    ChildStatusKept statusKept;
    // Without room for the file (no temporary folder, say) the program still runs; what it
    // writes is then lost, as it would be on a terminal nobody reads.
    Descriptor output(OpenUnnamedFile());
    SpawnSettings settings(output.get());
    pid_t child = 0;
    if (const int error = settings.Spawn(program, argv, child)) {
        return NotStarted(error);
    }
    RunResult result;
    result.started = true;
    const Descriptor childEnd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    int status = 0;
    int waitError = 0;
    if (!WaitUntilEnded(child, childEnd.get(), status, waitError)) {
        result.left = true;
        FinishAside(child, std::move(output), std::move(whenLeftEnds));
        return result;
    }
    if (output.valid()) {
        result.errorOutput = StartOf(output.get(), kErrorOutputLimit);
    }
    if (waitError == 0) {
        const ChildEnd end = EndOf(status);
        result.exited = end.exited;
        result.exitStatus = end.status;
    }
    return result;
}

void SetProcessSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = SIG_DFL;  // also drops SA_NOCLDWAIT
    ::sigaction(SIGCHLD, &action, nullptr);
}
