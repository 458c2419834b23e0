#include "ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace kvtest {
namespace {

std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Only async-signal-safe calls from here on: the parent may have threads.
[[noreturn]] void ExecChild(char* const* argv, int stdinFd, int outFd, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    dup2(stdinFd, 0);
    dup2(outFd, 1);
    dup2(outFd, 2);
    close_range(3, ~0U, 0);
    execv(argv[0], argv);
    _exit(127);
}

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the child's output until it closes the pipe (true) or the deadline passes (false).
bool Drain(int fd, std::chrono::seconds timeout, std::string& output) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return true;
        }
    }
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout) {
    std::vector<char*> pointers = ArgvPointers(argv);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error(ErrnoText("pipe"));
    }
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        ExecChild(pointers.data(), devNull, pipeFds[1], parent);
    }
    close(pipeFds[1]);
    close(devNull);
    if (child < 0) {
        close(pipeFds[0]);
        throw std::runtime_error(ErrnoText("fork for " + argv[0]));
    }
    ProgramRun result;
    result.timedOut = !Drain(pipeFds[0], timeout, result.output);
    close(pipeFds[0]);
    if (result.timedOut) {
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = ExitCode(status);
    return result;
}

pid_t StartBackground(const std::vector<std::string>& argv, const std::string& outputFile) {
    std::vector<char*> pointers = ArgvPointers(argv);
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) {
        throw std::runtime_error(ErrnoText("cannot open " + outputFile));
    }
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        ExecChild(pointers.data(), devNull, out, parent);
    }
    close(out);
    close(devNull);
    if (child < 0) {
        throw std::runtime_error(ErrnoText("fork for " + argv[0]));
    }
    return child;
}

std::string Describe(const std::vector<std::string>& argv, const ProgramRun& result) {
    std::ostringstream text;
    for (const std::string& arg : argv) {
        text << arg << ' ';
    }
    if (result.timedOut) {
        text << "did not finish in time";
    } else {
        text << "exited with " << result.exitCode;
    }
    text << "; its output:\n" << result.output;
    return text.str();
}

std::string FindProgram(const std::string& configured, const std::string& name) {
    if (!configured.empty() && access(configured.c_str(), X_OK) == 0) {
        return configured;
    }
    const char* path = std::getenv("PATH");
    std::istringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/usr/local/sbin:/sbin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir;
        candidate += "/";
        candidate += name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw std::runtime_error(name + " is not installed; run scripts/install-deps");
}

}  // namespace kvtest
