#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Command.h"
#include "platform/Descriptor.h"
#include "platform/OutputFile.h"
#include "platform/StartHook.h"
#include "platform/StateFile.h"
#include "platform/Wait.h"

namespace {

constexpr size_t kErrorOutputLimit = 4096;

std::function<void()> g_betweenCheckAndStart;

// What every child gets: a session of its own, default signal handling with nothing blocked,
// stdin from /dev/null, stdout and stderr into the given files (/dev/null for none, never
// where ours go: a pipe we held could kill it with SIGPIPE), nothing open beyond 0-2.
class SpawnSettings {
public:
    SpawnSettings(int outputFd, int errorFd) {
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
        const int targets[][2] = {{1, outputFd}, {2, errorFd}};
        for (const auto& [target, fd] : targets) {
            if (m_error != 0) {
                break;
            }
            m_error = fd >= 0 ? ::posix_spawn_file_actions_adddup2(&m_actions, fd, target)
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

    // The check, then at once the start: errno of a failed start (the exec's own included, or
    // why the path could not be followed), else 0 with `trust` passed and `child` set; 0
    // without a child when the check refused the program.
    int Spawn(const CString& program, const std::vector<CString>& argv, ProgramTrust& trust,
              pid_t& child) {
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
        trust = CheckProgram(program);
        if (g_betweenCheckAndStart) {
            g_betweenCheckAndStart();
        }
        if (trust.verdict == ProgramTrust::unreachable) {
            return trust.osError;
        }
        if (trust.Refused()) {
            return 0;
        }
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

// Blocks every signal in this thread for a while; a thread started meanwhile keeps that mask,
// so that signals stay with the window's thread.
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

// A detached child is still ours to collect, on a thread of its own, for a child that may run
// far longer than any command. Without a thread to spare the child is a zombie until we end,
// which is all it costs.
void ReapWhenEnded(pid_t child, std::function<void(const ChildEnd&)> whenEnded) {
    const SignalsBlocked blocked;
    try {
        std::thread([child, whenEnded = std::move(whenEnded)] {
            int status = 0;
            if (WaitForChild(child, &status) != 0 || !whenEnded) {
                return;
            }
            try {
                whenEnded(EndOf(status));
            } catch (...) {
                // Nobody on this thread could report it; the end simply goes unreported.
            }
        }).detach();
    } catch (const std::system_error&) {
    }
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

// What the thread that collects a waited-for child shares with the waits for it. The child's
// end and a leave may come in either order; whichever comes first under the lock decides
// whether the wait returns the outcome or hands it to `whenLeftEnds` later.
class ChildWatch final : public LeftChild {
public:
    ChildWatch(Descriptor ended, std::function<void(const RunResult&)> whenLeftEnds)
        : m_ended(std::move(ended)), m_whenLeftEnds(std::move(whenLeftEnds)) {}

    // On the collecting thread, once the child has been collected.
    void Ended(const RunResult& outcome) {
        std::function<void(const RunResult&)> tell;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_outcome = outcome;
            if (m_left) {
                tell = std::move(m_whenLeftEnds);
            }
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_ended.get(), &one, sizeof one);
        if (tell) {
            try {
                tell(outcome);
            } catch (...) {
                // Nobody on this thread could report it; the end simply goes unreported.
            }
        }
    }

    // The first wait, in SpawnAndWait: false when it was left while the child still ran,
    // which makes the child's end go to `whenLeftEnds`.
    bool WaitOrLeave() {
        if (WaitUntilEnded()) {
            return true;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_left = !m_outcome.has_value();
        return !m_left;
    }

    std::optional<RunResult> Outcome() const override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcome;
    }

    bool WaitUntilEnded() const override {
        for (;;) {
            if ((WaitForDescriptor(m_ended.get(), POLLIN) & POLLIN) != 0) {
                return true;
            }
            if (LeaveRequested()) {
                return false;
            }
        }
    }

private:
    const Descriptor m_ended;  // readable once m_outcome is set; never read, so it stays so
    mutable std::mutex m_mutex;
    std::optional<RunResult> m_outcome;
    bool m_left = false;
    std::function<void(const RunResult&)> m_whenLeftEnds;
};

// The thread that collects a waited-for child, started before the child so that a child
// never runs without it. It learns the child's pid (or that none started) through `child`.
void CollectAside(std::future<pid_t> child, Descriptor errorOutput,
                  const std::shared_ptr<ChildWatch>& watch) {
    const pid_t pid = child.get();
    if (pid <= 0) {
        return;
    }
    RunResult outcome;
    outcome.started = true;
    int status = 0;
    if (WaitForChild(pid, &status) == 0) {
        const ChildEnd end = EndOf(status);
        outcome.exited = end.exited;
        outcome.exitStatus = end.status;
    }
    if (errorOutput.valid()) {
        outcome.errorOutput = StartOfFile(errorOutput.get(), kErrorOutputLimit);
    }
    errorOutput.Reset();
    watch->Ended(outcome);
}

RunResult NotStarted(int error, ProgramTrust trust = {}) {
    RunResult result;
    result.osError = error;
    result.trust = std::move(trust);
    return result;
}

}  // namespace

void SetBetweenCheckAndStart(std::function<void()> step) {
    g_betweenCheckAndStart = std::move(step);
}

SpawnResult SpawnDetached(const CString& program, const std::vector<CString>& argv,
                          std::function<void(const ChildEnd&)> whenEnded, int outputFd) {
    SpawnSettings settings(outputFd, outputFd);
    SpawnResult result;
    pid_t child = 0;
    result.osError = settings.Spawn(program, argv, result.trust, child);
    result.started = result.osError == 0 && !result.trust.Refused();
    if (result.started) {
        ReapWhenEnded(child, std::move(whenEnded));
    }
    return result;
}

RunResult SpawnAndWait(const CString& program, const std::vector<CString>& argv,
                       WaitOptions options) {
    ChildStatusKept statusKept;
    // Without room for the file anywhere the program still runs; what it writes is then lost,
    // as it would be on a terminal nobody reads.
    Descriptor errorOutput(OpenUnnamedOutput(kErrorOutputLimit, options.spareFolder));
    Descriptor ended(::eventfd(0, EFD_CLOEXEC));
    if (!ended.valid()) {
        return NotStarted(errno);
    }
    const int errorFd = errorOutput.get();
    auto watch = std::make_shared<ChildWatch>(std::move(ended), std::move(options.whenLeftEnds));
    std::promise<pid_t> childPid;
    std::thread collector;
    try {
        const SignalsBlocked blocked;
        collector = std::thread(CollectAside, childPid.get_future(), std::move(errorOutput), watch);
    } catch (const std::system_error& error) {
        return NotStarted(error.code().value());
    }
    SpawnSettings settings(-1, errorFd);
    RunResult result;
    pid_t child = 0;
    result.osError = settings.Spawn(program, argv, result.trust, child);
    if (result.osError != 0 || result.trust.Refused()) {
        childPid.set_value(0);
        collector.join();
        return result;
    }
    childPid.set_value(child);
    if (!watch->WaitOrLeave()) {
        collector.detach();
        result.started = true;
        result.left = std::move(watch);
        return result;
    }
    collector.join();
    RunResult outcome = *watch->Outcome();
    outcome.trust = std::move(result.trust);
    return outcome;
}

void SetProcessSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = SIG_DFL;  // also drops SA_NOCLDWAIT
    ::sigaction(SIGCHLD, &action, nullptr);
}
