#include "TestServer.h"

#include <pwd.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ChildProgram.h"
#include "ClientSocket.h"
#include "DataDirTemplate.h"
#include "Poll.h"
#include "ProcessTable.h"
#include "ScratchFiles.h"

namespace kvtest {
namespace {

std::string Tail(const std::string& path, size_t lines) {
    const std::vector<std::string> all = ReadLines(path);
    std::string text;
    for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
        text += all[i] + "\n";
    }
    return text;
}

bool ProcessExists(pid_t pid) {
    if (pid <= 0 || kill(pid, 0) != 0) {
        return false;
    }
    // A dead child of someone else's that is not reaped yet counts as gone.
    return ReadProcess(pid).state != 'Z';
}

// Without a root login of their own, the null user of the program's connections is the
// operating-system user, who needs an account.
std::string InitFileFor(const std::string& dir) {
    const passwd* me = getpwuid(geteuid());
    if (geteuid() == 0 || !me) {
        return {};
    }
    std::string path = dir + "/init.sql";
    std::ofstream(path) << "CREATE USER IF NOT EXISTS '" << me->pw_name << "'@'localhost';\n"
                        << "GRANT ALL PRIVILEGES ON *.* TO '" << me->pw_name
                        << "'@'localhost' WITH GRANT OPTION;\n";
    return path;
}

// A stop reaches each of a process's threads in its own time.
bool AllThreadsStopped(pid_t pid) {
    const std::vector<char> states = ThreadStates(pid);
    return !states.empty() &&
           std::all_of(states.begin(), states.end(), [](char state) { return state == 'T'; });
}

}  // namespace

TestServer::TestServer() {
    if (Socket().size() >= sizeof(sockaddr_un{}.sun_path)) {
        throw std::runtime_error("socket path too long for the system: " + Socket() +
                                 "; set TMPDIR to a shorter folder");
    }
    CopyFreshDataDir(DataDir());
}

TestServer::~TestServer() {
    try {
        Signal(SIGKILL, std::chrono::seconds(10), "kill");
    } catch (const std::exception&) {
        // Nothing more can be done here; the directory goes all the same.
    }
}

std::string TestServer::ServerProgram() {
    return FindProgram(KV_MARIADBD, "mariadbd");
}
std::string TestServer::AdminProgram() {
    return FindProgram(KV_MYSQLADMIN, "mysqladmin");
}

std::vector<std::string> TestServer::ServerOptions() const {
    std::vector<std::string> options = {
        "--datadir=" + DataDir(),  "--socket=" + Socket(),      "--skip-networking",
        "--pid-file=" + PidFile(), "--log-error=" + ErrorLog(), kInnodbLogFileSize,
    };
    // A server removes every temporary table it finds in its tmpdir when it starts, so
    // servers of tests running side by side must not share one.
    options.push_back("--tmpdir=" + Dir());
    if (geteuid() == 0) {
        options.push_back("--user=root");
    }
    std::string initFile = InitFileFor(Dir());
    if (!initFile.empty()) {
        options.push_back("--init-file=" + initFile);
    }
    return options;
}

void TestServer::Start() {
    if (IsRunning()) {
        throw std::runtime_error("a server already runs on " + DataDir());
    }
    std::vector<std::string> argv = {ServerProgram(), "--no-defaults"};
    for (const std::string& option : ServerOptions()) {
        argv.push_back(option);
    }
    m_child = StartBackground(argv, m_dir / "stderr.log");
    bool up = PollUntil([this] { return Answers() || !IsRunning(); }, std::chrono::seconds(60)) &&
              Answers();
    if (!up) {
        Signal(SIGKILL, std::chrono::seconds(10), "kill");
        throw std::runtime_error("the test server did not come up on " + Socket() + "\n" +
                                 Diagnostics());
    }
}

void TestServer::Stop() {
    Signal(SIGTERM, std::chrono::seconds(60), "shut down");
}

void TestServer::Kill() {
    Signal(SIGKILL, std::chrono::seconds(10), "kill");
}

void TestServer::Pause() {
    const pid_t pid = CurrentPid();
    if (pid <= 0 || kill(pid, SIGSTOP) != 0) {
        throw std::runtime_error("no test server to pause on " + DataDir());
    }
    if (!PollUntil([pid] { return AllThreadsStopped(pid); }, std::chrono::seconds(10))) {
        throw std::runtime_error("the test server's threads did not all stop");
    }
}

void TestServer::Resume() {
    const pid_t pid = CurrentPid();
    if (pid > 0) {
        kill(pid, SIGCONT);
    }
}

void TestServer::Signal(int signal, std::chrono::seconds timeout, const char* what) {
    pid_t pid = CurrentPid();
    if (pid > 0) {
        kill(pid, signal);
        kill(pid, SIGCONT);  // a paused server handles nothing else
    }
    if (!WaitUntilGone(timeout)) {
        throw std::runtime_error(std::string("could not ") + what + " the test server " +
                                 std::to_string(pid) + "\n" + Diagnostics());
    }
}

pid_t TestServer::CurrentPid() const {
    if (m_child > 0) {
        if (waitpid(m_child, nullptr, WNOHANG) == 0) {
            return m_child;
        }
        m_child = -1;
    }
    const pid_t pid = ReadPidFile(PidFile());
    return ProcessExists(pid) ? pid : -1;
}

bool TestServer::IsRunning() const {
    return CurrentPid() > 0;
}

bool TestServer::Answers() const {
    return CanConnect(Socket());
}

bool TestServer::WaitUntilAnswering(std::chrono::seconds timeout) const {
    return PollUntil([this] { return Answers(); }, timeout);
}

bool TestServer::WaitUntilGone(std::chrono::seconds timeout) const {
    return PollUntil([this] { return !IsRunning(); }, timeout);
}

void TestServer::PointClientHere() const {
    PointClientAt(Socket());
}

std::string TestServer::Diagnostics() const {
    return "--- error log " + ErrorLog() + ":\n" + Tail(ErrorLog(), 30) + "--- other output:\n" +
           Tail(m_dir / "stderr.log", 10);
}

}  // namespace kvtest
