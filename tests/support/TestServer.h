// A throwaway MariaDB server in a directory of its own, reached only through its socket (no
// TCP port), so it never meets a system server or another test's. It does not share data
// between objects: each has a fresh copy of a freshly installed data directory.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "Sql.h"

namespace kvtest {

class TestServer {
public:
    // Makes the data directory; the server is not started yet.
    TestServer();
    // Ends any server on this data directory, also one that a wrapper script started, and
    // removes the directory.
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Starts the server and waits until root can log in; throws with the error log if not.
    void Start();
    // Clean shutdown; waits until the process is gone. Does nothing when none runs.
    void Stop();
    // Ends the server at once, as a crash would; its pid file stays behind.
    void Kill();
    // Stops every thread of the server (SIGSTOP), as a hung server would, and waits until
    // each one has stopped: one still running could answer the next request. Resume goes on.
    void Pause();
    void Resume();

    // A server process of this data directory exists, whoever started it.
    bool IsRunning() const;
    // Root can log in through the socket now.
    bool Answers() const;
    bool WaitUntilAnswering(std::chrono::seconds timeout = std::chrono::seconds(60)) const;
    bool WaitUntilGone(std::chrono::seconds timeout = std::chrono::seconds(60)) const;

    void Execute(const std::string& sql) const { ExecuteSql(Socket(), sql); }
    std::vector<SqlRow> Query(const std::string& sql) const { return QuerySql(Socket(), sql); }

    // Makes connections with a null host and socket (the program's) reach this server, in this
    // process and in the programs it starts (see ClientSocket.h).
    void PointClientHere() const;

    const std::string& Dir() const { return m_dir.Path(); }
    std::string DataDir() const { return m_dir / "data"; }
    std::string Socket() const { return m_dir / "sock"; }
    std::string PidFile() const { return m_dir / "mariadbd.pid"; }
    std::string ErrorLog() const { return m_dir / "error.log"; }

    // The server's options, to follow --no-defaults on the command line.
    std::vector<std::string> ServerOptions() const;
    static std::string ServerProgram();  // mariadbd
    static std::string AdminProgram();   // mysqladmin

    // The end of the error log and of what the server wrote elsewhere, for failure messages.
    std::string Diagnostics() const;

private:
    pid_t CurrentPid() const;
    void Signal(int signal, std::chrono::seconds timeout, const char* what);

    ScratchFolder m_dir;
    mutable pid_t m_child = -1;  // the server, when this object started it
};

}  // namespace kvtest
