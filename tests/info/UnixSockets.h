// What the tests' go-betweens share: a listening socket served on a thread of its own, and
// the relay of one session to a server.
#pragma once

#include <functional>
#include <string>
#include <thread>

// Listens on `path` (removed first, and again when the object goes) and hands each client to
// `serve`, on the listener's thread, which owns the client's descriptor from then on. Throws
// with the reason when it cannot listen.
class SocketListener {
public:
    SocketListener(std::string path, std::function<void(int client)> serve);
    ~SocketListener();
    SocketListener(const SocketListener&) = delete;
    SocketListener& operator=(const SocketListener&) = delete;

    // Readable once the listener stops: the sessions it serves end then.
    int StopDescriptor() const { return m_stop[0]; }
    // Takes no more clients; the stop descriptor stays open until the object goes, for
    // sessions still ending on threads of their own.
    void Stop();

private:
    void Run();

    std::string m_path;
    std::function<void(int)> m_serve;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// Passes what `client` and the server at `serverSocket` send each other until either closes
// or `stop` turns readable; what the client sends goes through `rewrite` first, when given.
// Closes neither descriptor it was given.
void RelaySession(int client, const std::string& serverSocket, int stop,
                  const std::function<std::string(std::string)>& rewrite = {});

bool SendAll(int fd, const char* data, std::size_t size);
