#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Command.h"
#include "platform/Descriptor.h"
#include "platform/Wait.h"

namespace {

constexpr size_t kErrorOutputLimit = 4096;

// The child's 0-2 are rearranged by the spawn; a pipe end down there would be overwritten
// before it is moved.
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

struct Pipe {
    Descriptor read;
    Descriptor write;
    int Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return errno;
        }
        read.Reset(KeepAbove2(fds[0]));
        write.Reset(KeepAbove2(fds[1]));
        return read.get() < 0 || write.get() < 0 ? errno : 0;
    }
};

// What every child gets: a session of its own, default signal handling with nothing blocked,
// stdin from /dev/null, stderr into `stderrFd` when one is given, nothing open beyond 0-2.
class SpawnSettings {
public:
    explicit SpawnSettings(int stderrFd) {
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
        if (m_error == 0 && stderrFd >= 0) {
            m_error = ::posix_spawn_file_actions_adddup2(&m_actions, stderrFd, 2);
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

int WaitFor(pid_t pid, int* status) {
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
        if (WaitFor(child, &status) != 0 || !whenEnded) {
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

// Reads what is there; false once the writers are gone (or the pipe failed).
bool Drain(int fd, std::string& kept) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            const size_t room = kErrorOutputLimit - std::min(kept.size(), kErrorOutputLimit);
            kept.append(buffer, std::min(static_cast<size_t>(got), room));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && errno == EAGAIN;
    }
}

bool HasEnded(int childEnd) {
    pollfd entry{childEnd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// Keeps the start of the child's error output and drains the rest, so that it never blocks on
// a full pipe, until the child has ended and the pipe is empty: a grandchild that inherited the
// pipe must not keep us waiting. Both are watched through one epoll descriptor, waited on in
// the window-friendly way. False when the wait was left before the child ended.
bool CollectUntilEnded(int errorFd, int childEnd, int events, std::string& kept) {
    ::fcntl(errorFd, F_SETFL, O_NONBLOCK);
    for (const int fd : {errorFd, childEnd}) {
        if (fd < 0) {
            continue;
        }
        epoll_event watch{};
        watch.events = EPOLLIN;
        watch.data.fd = fd;
        ::epoll_ctl(events, EPOLL_CTL_ADD, fd, &watch);
    }
    bool pipeOpen = true;
    for (;;) {
        if (pipeOpen) {
            pipeOpen = Drain(errorFd, kept);
            if (!pipeOpen) {
                // Its hang-up would wake every wait from now on.
                ::epoll_ctl(events, EPOLL_CTL_DEL, errorFd, nullptr);
            }
        }
        if (childEnd >= 0 ? HasEnded(childEnd) : !pipeOpen) {
            if (pipeOpen) {
                Drain(errorFd, kept);  // what it wrote just before its end
            }
            return true;
        }
        if (LeaveRequested()) {
            return false;
        }
        WaitForDescriptor(events, POLLIN);
    }
}

// The rest of a child whose wait was left: what it writes is read and dropped until it has
// ended (closing the pipe under it would kill it with SIGPIPE at its next error line, and a
// full pipe would block it), then it is collected.
void FinishAside(pid_t child, Descriptor errorOutput, Descriptor childEnd) {
    RunAside([child, errorOutput = std::move(errorOutput), childEnd = std::move(childEnd)] {
        std::string dropped;
        bool pipeOpen = true;
        for (;;) {
            pollfd entries[2] = {{childEnd.get(), POLLIN, 0},
                                 {pipeOpen ? errorOutput.get() : -1, POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0 && errno != EINTR) {
                break;
            }
            if (pipeOpen) {
                pipeOpen = Drain(errorOutput.get(), dropped);
            }
            if (childEnd.valid() ? entries[0].revents != 0 : !pipeOpen) {
                break;
            }
        }
        WaitFor(child, nullptr);
    });
}

RunResult NotStarted(int error) {
    RunResult result;
    result.osError = error;
    return result;
}

}  // namespace

SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv,
                          std::function<void(const ChildEnd&)> whenEnded) {
    SpawnSettings settings(-1);
    pid_t child = 0;
    if (const int error = settings.Spawn(program, argv, child)) {
        return {.started = false, .osError = error};
    }
    ReapWhenEnded(child, std::move(whenEnded));
    return {.started = true, .osError = 0};
}

RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv) {
    ChildStatusKept statusKept;
    Pipe errorOutput;
    if (const int error = errorOutput.Open()) {
        return NotStarted(error);
    }
    Descriptor events(::epoll_create1(EPOLL_CLOEXEC));
    if (events.get() < 0) {
        return NotStarted(errno);
    }
    SpawnSettings settings(errorOutput.write.get());
    pid_t child = 0;
    if (const int error = settings.Spawn(program, argv, child)) {
        return NotStarted(error);
    }
    errorOutput.write.Reset();

    RunResult result;
    result.started = true;
    // Without a pidfd (kernels before 5.3) the end of the error output stands for the end.
    Descriptor childEnd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    if (!CollectUntilEnded(errorOutput.read.get(), childEnd.get(), events.get(),
                           result.errorOutput)) {
        result.left = true;
        result.errorOutput.clear();
        FinishAside(child, std::move(errorOutput.read), std::move(childEnd));
        return result;
    }
    int status = 0;
    int waitError = 0;
    if (childEnd.get() >= 0) {
        waitError = WaitFor(child, &status);  // it has ended: this returns at once
    } else {
        WaitForWork([&] { waitError = WaitFor(child, &status); });
    }
    if (waitError == 0) {
        const ChildEnd end = EndOf(status);
        result.exited = end.exited;
        result.exitStatus = end.status;
    }
    return result;
}
