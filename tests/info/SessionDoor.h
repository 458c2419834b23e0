// A go-between on a socket of its own that passes every session through to a server at once,
// each on a thread of its own, but can turn away the next sessions first: with the refusal a
// server gives when it has too many connections, or by taking them in and never answering,
// as a wedged server would. For the ways a connection can fail to be had, which the server
// itself shows only by chance.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UnixSockets.h"

class SessionDoor {
public:
    enum class Next { pass, refuse, hold };

    SessionDoor(std::string serverSocket, std::string socket);
    ~SessionDoor();
    SessionDoor(const SessionDoor&) = delete;
    SessionDoor& operator=(const SessionDoor&) = delete;

    const std::string& Socket() const { return m_socket; }
    // The next `count` sessions are turned away as `how`; those after pass.
    void TurnAway(Next how, int count);
    // Sessions seen since the door was made, by what became of them.
    int Passed() const { return m_passed; }
    int Refused() const { return m_refused; }
    int Held() const { return m_held; }
    // Held sessions whose client has given up on them.
    int HeldAndLeft() const { return m_heldAndLeft; }

private:
    Next Decide();
    void Serve(int client);
    void Hold(int client);

    std::string m_serverSocket;
    std::string m_socket;
    std::mutex m_mutex;
    Next m_how = Next::pass;
    int m_turnAway = 0;
    std::atomic<int> m_passed{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_held{0};
    std::atomic<int> m_heldAndLeft{0};
    std::vector<std::thread> m_sessions;  // only the listener's thread adds to it
    std::unique_ptr<SocketListener> m_listener;
};
