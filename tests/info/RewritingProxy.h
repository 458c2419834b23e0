// A go-between on a Unix socket of its own that passes sessions through to a server one after
// another, replacing a byte string with another of the same length in what clients send: the
// server as a client would see it through a proxy, or if it lacked what the string names.
#pragma once

#include <atomic>
#include <string>
#include <thread>

class RewritingProxy {
public:
    RewritingProxy(std::string serverSocket, std::string socket, std::string from, std::string to);
    ~RewritingProxy();
    RewritingProxy(const RewritingProxy&) = delete;
    RewritingProxy& operator=(const RewritingProxy&) = delete;

    const std::string& Socket() const { return m_socket; }
    // How many times the string was replaced so far.
    int Rewrites() const { return m_rewrites; }

private:
    void Run();
    void Pass(int client);
    bool Forward(int from, int to, bool rewrite);

    std::string m_serverSocket;
    std::string m_socket;
    std::string m_from;
    std::string m_to;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::atomic<int> m_rewrites{0};
    std::thread m_thread;
};
