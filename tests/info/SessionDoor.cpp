#include "SessionDoor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "UnixSockets.h"

namespace {

bool PassOn(int from, int to) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    return got > 0 && SendAll(to, buffer, static_cast<std::size_t>(got));
}

// What the server sends, as its first packet, to a connection it will not take: an error
// packet (0xFF, the number 1040 low byte first, the message) with sequence number 0.
constexpr char kTooManyConnections[] = "\x17\x00\x00\x00\xff\x10\x04Too many connections";

}  // namespace

SessionDoor::SessionDoor(std::string serverSocket, std::string socket)
    : m_serverSocket(std::move(serverSocket)), m_socket(std::move(socket)) {
    m_listener = ListenOnUnixSocket(m_socket);
    if (pipe2(m_stop, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
    }
    m_thread = std::thread([this] { Run(); });
}

SessionDoor::~SessionDoor() {
    [[maybe_unused]] const ssize_t written = write(m_stop[1], "x", 1);
    m_thread.join();
    for (std::thread& session : m_sessions) {
        session.join();
    }
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
    unlink(m_socket.c_str());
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

void SessionDoor::Run() {
    for (;;) {
        pollfd entries[] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (entries[1].revents != 0) {
            return;
        }
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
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
                m_sessions.emplace_back([this, client] { Pass(client); });
                break;
        }
    }
}

void SessionDoor::Pass(int client) {
    const int server = ConnectToUnixSocket(m_serverSocket);
    if (server >= 0) {
        for (;;) {
            pollfd entries[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(entries, 3, -1) < 0 && errno != EINTR) {
                break;
            }
            if (entries[2].revents != 0 || (entries[0].revents != 0 && !PassOn(client, server)) ||
                (entries[1].revents != 0 && !PassOn(server, client))) {
                break;
            }
        }
    }
    if (server >= 0) {
        close(server);
    }
    close(client);
}

// Nothing is ever written; what the client sends is read and dropped until it closes.
void SessionDoor::Hold(int client) {
    for (;;) {
        pollfd entries[] = {{client, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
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
