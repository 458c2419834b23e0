#include "RewritingProxy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

#include "UnixSockets.h"

RewritingProxy::RewritingProxy(std::string serverSocket, std::string socket, std::string from,
                               std::string to)
    : m_serverSocket(std::move(serverSocket)),
      m_socket(std::move(socket)),
      m_from(std::move(from)),
      m_to(std::move(to)) {
    if (m_from.size() != m_to.size()) {
        throw std::invalid_argument("a rewrite must keep the packet's length");
    }
    m_listener = ListenOnUnixSocket(m_socket);
    if (pipe2(m_stop, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("no pipe: ") + std::strerror(errno));
    }
    m_thread = std::thread([this] { Run(); });
}

RewritingProxy::~RewritingProxy() {
    [[maybe_unused]] const ssize_t written = write(m_stop[1], "x", 1);
    m_thread.join();
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
    unlink(m_socket.c_str());
}

void RewritingProxy::Run() {
    for (;;) {
        pollfd entries[] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (entries[1].revents != 0) {
            return;
        }
        if (entries[0].revents & POLLIN) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                Pass(client);
                close(client);
            }
        }
    }
}

void RewritingProxy::Pass(int client) {
    const int server = ConnectToUnixSocket(m_serverSocket);
    if (server < 0) {
        return;
    }
    for (;;) {
        pollfd entries[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(entries, 3, -1) < 0 && errno != EINTR) {
            break;
        }
        if (entries[2].revents != 0 ||
            (entries[0].revents != 0 && !Forward(client, server, true)) ||
            (entries[1].revents != 0 && !Forward(server, client, false))) {
            break;
        }
    }
    close(server);
}

// A statement travels in one packet that a client hands over in one write, so it is never
// split between two reads here.
bool RewritingProxy::Forward(int from, int to, bool rewrite) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    std::string data(buffer, static_cast<std::size_t>(got));
    if (rewrite) {
        for (std::size_t at = data.find(m_from); at != std::string::npos;
             at = data.find(m_from, at + m_to.size())) {
            data.replace(at, m_from.size(), m_to);
            ++m_rewrites;
        }
    }
    return SendAll(to, data.data(), data.size());
}
