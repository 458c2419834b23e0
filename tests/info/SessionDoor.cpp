#include "SessionDoor.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

// What the server sends, as its first packet, to a connection it will not take: an error
// packet (0xFF, the number 1040 low byte first, the message) with sequence number 0.
constexpr char kTooManyConnections[] = "\x17\x00\x00\x00\xff\x10\x04Too many connections";

}  // namespace

SessionDoor::SessionDoor(std::string serverSocket, std::string socket)
    : m_serverSocket(std::move(serverSocket)), m_socket(std::move(socket)) {
    m_listener = std::make_unique<SocketListener>(m_socket, [this](int client) { Serve(client); });
}

// The listener's stop ends every session, which can then be joined.
SessionDoor::~SessionDoor() {
    m_listener->Stop();
    for (std::thread& session : m_sessions) {
        session.join();
    }
}

void SessionDoor::TurnAway(Next how, int count) {
    const std::lock_guard lock(m_mutex);
    m_how = how;
    m_turnAway = count;
}

SessionDoor::Next SessionDoor::Decide() {
    const std::lock_guard lock(m_mutex);
    if (m_turnAway == 0) {
        return Next::pass;
    }
    --m_turnAway;
    return m_how;
}

void SessionDoor::Serve(int client) {
    switch (Decide()) {
        case Next::refuse:
            SendAll(client, kTooManyConnections, sizeof kTooManyConnections - 1);
            close(client);
            ++m_refused;
            break;
        case Next::hold:
            ++m_held;
            m_sessions.emplace_back([this, client] { Hold(client); });
            break;
        case Next::pass:
            ++m_passed;
            m_sessions.emplace_back([this, client] {
                RelaySession(client, m_serverSocket, m_listener->StopDescriptor());
                close(client);
            });
            break;
    }
}

// Nothing is ever written; what the client sends is read and dropped until it closes.
void SessionDoor::Hold(int client) {
    for (;;) {
        pollfd entries[] = {{client, POLLIN, 0}, {m_listener->StopDescriptor(), POLLIN, 0}};
        if ((poll(entries, 2, -1) < 0 && errno != EINTR) || entries[1].revents != 0) {
            break;
        }
        char buffer[4096];
        if (entries[0].revents != 0 && read(client, buffer, sizeof buffer) <= 0) {
            ++m_heldAndLeft;
            break;
        }
    }
    close(client);
}
