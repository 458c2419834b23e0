// A go-between on a Unix socket of its own that passes sessions through to a server one after
// another, replacing a byte string with another of the same length in what clients send: the
// server as a client would see it through a proxy, or if it lacked what the string names.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "UnixSockets.h"

class RewritingProxy {
public:
    RewritingProxy(std::string serverSocket, std::string socket, std::string from, std::string to);
    RewritingProxy(const RewritingProxy&) = delete;
    RewritingProxy& operator=(const RewritingProxy&) = delete;

    const std::string& Socket() const { return m_socket; }
    // How many times the string was replaced so far.
    int Rewrites() const { return m_rewrites; }

private:
    std::string Rewrite(std::string data);

    std::string m_serverSocket;
    std::string m_socket;
    std::string m_from;
    std::string m_to;
    std::atomic<int> m_rewrites{0};
    std::unique_ptr<SocketListener> m_listener;  // last: it serves with all of the above
};
