#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

namespace {

constexpr size_t kErrorOutputLimit = 4096;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// The child rearranges 0-2 itself; helper descriptors down there would be overwritten.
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

// Everything the child needs is prepared before fork: between fork and exec only
// async-signal-safe calls are allowed, since other threads may have held locks.
struct ChildPlan {
    const char* path = nullptr;
    std::vector<char*> argv;
    int stdinFd = -1;
    int stderrFd = -1;  // -1 keeps ours
    int reportFd = -1;  // receives errno when the exec fails
    int highestFd = 0;  // bound for the fallback when close_range is missing
};

std::vector<char*> MakeArgv(const CString& program, const std::vector<CString>& argv) {
    std::vector<char*> pointers;
    if (argv.empty()) {
        pointers.push_back(const_cast<char*>(program.c_str()));
    }
    for (const CString& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

int HighestFd() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 65535;
    }
    return static_cast<int>(limit.rlim_cur) - 1;
}

[[noreturn]] void ReportAndExit(int reportFd, int error) {
    while (::write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

void ResetSignals() {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &defaults, nullptr);  // fails harmlessly for KILL and STOP
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

int MoveTo(int fd, int target) {
    if (fd == target) {
        return ::fcntl(fd, F_SETFD, 0);
    }
    return ::dup2(fd, target) < 0 ? -1 : 0;
}

void MarkInheritedCloseOnExec(int highestFd) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    for (int fd = 3; fd <= highestFd; ++fd) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

[[noreturn]] void ExecChild(const ChildPlan& plan) {
    ResetSignals();
    if (::setsid() < 0 || MoveTo(plan.stdinFd, 0) != 0 ||
        (plan.stderrFd >= 0 && MoveTo(plan.stderrFd, 2) != 0)) {
        ReportAndExit(plan.reportFd, errno);
    }
    MarkInheritedCloseOnExec(plan.highestFd);
    ::execv(plan.path, plan.argv.data());
    ReportAndExit(plan.reportFd, errno);
}

// Blocks every signal around fork so that none of our handlers can run in the child before
// it has reset them.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &m_previous);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

private:
    sigset_t m_previous;
};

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

private:
    struct sigaction m_previous {};
    bool m_changed = false;
};

int WaitFor(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// 0 once the exec has closed the report pipe, else the errno the child sent.
int ReadReport(int fd) {
    int error = 0;
    ssize_t got;
    while ((got = ::read(fd, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Prepares the descriptors shared by both ways of starting; returns errno or 0.
int Prepare(const CString& program, const std::vector<CString>& argv, ChildPlan& plan,
            Descriptor& devNull, Pipe& report) {
    if (program.IsEmpty()) {
        return ENOENT;
    }
    devNull.Reset(KeepAbove2(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    if (devNull.get() < 0) {
        return errno;
    }
    if (const int error = report.Open()) {
        return error;
    }
    plan.path = program.c_str();
    plan.argv = MakeArgv(program, argv);
    plan.stdinFd = devNull.get();
    plan.reportFd = report.write.get();
    plan.highestFd = HighestFd();
    return 0;
}

void Keep(std::string& kept, const char* bytes, size_t count) {
    kept.append(bytes,
                std::min(count, kErrorOutputLimit - std::min(kept.size(), kErrorOutputLimit)));
}

// Keeps the start of the child's error output and drains the rest so that it never blocks on
// a full pipe. Stops at end of file, or once the child has ended and the pipe is empty: a
// grandchild that inherited the pipe must not keep us waiting.
std::string CollectErrorOutput(int fd, pid_t pid) {
    std::string kept;
    Descriptor childEnd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    bool childEnded = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            Keep(kept, buffer, static_cast<size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN) || childEnded) {
            break;
        }
        pollfd watched[2] = {{fd, POLLIN, 0}, {childEnd.get(), POLLIN, 0}};
        if (::poll(watched, childEnd.get() >= 0 ? 2 : 1, -1) > 0 && watched[1].revents != 0) {
            childEnded = true;
        }
    }
    return kept;
}

RunResult NotStarted(int error) {
    RunResult result;
    result.osError = error;
    return result;
}

}  // namespace

SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv) {
    ChildPlan plan;
    Descriptor devNull;
    Pipe report;
    if (const int error = Prepare(program, argv, plan, devNull, report)) {
        return {.started = false, .osError = error};
    }
    pid_t middle;
    int forkError;
    {
        SignalsBlocked blocked;
        middle = ::fork();
        forkError = errno;
        if (middle == 0) {
            // The grandchild is handed to init at once, so nobody has to reap it.
            const pid_t grandchild = ::_Fork();
            if (grandchild < 0) {
                ReportAndExit(plan.reportFd, errno);
            }
            if (grandchild > 0) {
                ::_exit(0);
            }
            ExecChild(plan);
        }
    }
    if (middle < 0) {
        return {.started = false, .osError = forkError};
    }
    report.write.Reset();
    int status = 0;
    WaitFor(middle, &status);
    const int error = ReadReport(report.read.get());
    return {.started = error == 0, .osError = error};
}

RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv) {
    ChildStatusKept statusKept;
    ChildPlan plan;
    Descriptor devNull;
    Pipe report;
    Pipe errorOutput;
    int error = Prepare(program, argv, plan, devNull, report);
    if (error == 0) {
        error = errorOutput.Open();
    }
    if (error != 0) {
        return NotStarted(error);
    }
    plan.stderrFd = errorOutput.write.get();
    pid_t child;
    {
        SignalsBlocked blocked;
        child = ::fork();
        error = errno;
        if (child == 0) {
            ExecChild(plan);
        }
    }
    if (child < 0) {
        return NotStarted(error);
    }
    report.write.Reset();
    errorOutput.write.Reset();
    RunResult result;
    result.osError = ReadReport(report.read.get());
    result.started = result.osError == 0;
    if (result.started) {
        result.errorOutput = CollectErrorOutput(errorOutput.read.get(), child);
    }
    int status = 0;
    if (WaitFor(child, &status) == 0 && result.started) {
        result.exited = WIFEXITED(status);
        result.exitStatus = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    }
    return result;
}
