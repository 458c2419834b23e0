#include "UnixSockets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("socket path too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int ConnectTo(const std::string& path) {
    const sockaddr_un address = UnixAddress(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One read's worth, as it came: a client hands a statement over in one write, so a statement
// is never split between two reads here.
bool PassOn(int from, int to, const std::function<std::string(std::string)>& rewrite) {
    char buffer[65536];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    std::string data(buffer, static_cast<std::size_t>(got));
    if (rewrite) {
        data = rewrite(std::move(data));
    }
    return SendAll(to, data.data(), data.size());
}

}  // namespace

SocketListener::SocketListener(std::string path, std::function<void(int client)> serve)
    : m_path(std::move(path)), m_serve(std::move(serve)) {
    unlink(m_path.c_str());
    const sockaddr_un address = UnixAddress(m_path);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0 ||
        bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 16) != 0 || pipe2(m_stop, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot listen on " + m_path + ": " + std::strerror(errno));
    }
    m_thread = std::thread([this] { Run(); });
}

SocketListener::~SocketListener() {
    Stop();
    close(m_listener);
    close(m_stop[0]);
    close(m_stop[1]);
    unlink(m_path.c_str());
}

void SocketListener::Stop() {
    if (m_thread.joinable()) {
        [[maybe_unused]] const ssize_t written = write(m_stop[1], "x", 1);
        m_thread.join();
    }
}

void SocketListener::Run() {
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
                m_serve(client);
            }
        }
    }
}

void RelaySession(int client, const std::string& serverSocket, int stop,
                  const std::function<std::string(std::string)>& rewrite) {
    const int server = ConnectTo(serverSocket);
    if (server < 0) {
        return;
    }
    for (;;) {
        pollfd entries[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(entries, 3, -1) < 0 && errno != EINTR) {
            break;
        }
        if (entries[2].revents != 0 ||
            (entries[0].revents != 0 && !PassOn(client, server, rewrite)) ||
            (entries[1].revents != 0 && !PassOn(server, client, {}))) {
            break;
        }
    }
    close(server);
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
