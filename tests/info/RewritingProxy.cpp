/*
 * Relays client sessions to the server from the listener's handler, with Rewrite as the filter on
 * the data and a running count of replacements.
 */
#include "RewritingProxy.h"

#include <unistd.h>

#include <stdexcept>
#include <utility>

// Each session is served to its end before the next is taken.
RewritingProxy::RewritingProxy(std::string serverSocket, std::string socket, std::string from,
                               std::string to)
    : m_serverSocket(std::move(serverSocket)),
      m_socket(std::move(socket)),
      m_from(std::move(from)),
      m_to(std::move(to)) {
    // MySQL packets state their payload length in a header, which a longer or shorter replacement
    // would make wrong.
    if (m_from.size() != m_to.size()) {
        throw std::invalid_argument("a rewrite must keep the packet's length");
    }
    m_listener = std::make_unique<SocketListener>(m_socket, [this](int client) {
        RelaySession(client, m_serverSocket, m_listener->StopDescriptor(),
                     [this](std::string data) { return Rewrite(std::move(data)); });
        close(client);
    });
}

std::string RewritingProxy::Rewrite(std::string data) {
    // The search resumes after the inserted text, so a replacement is never itself rewritten.
    for (std::size_t at = data.find(m_from); at != std::string::npos;
         at = data.find(m_from, at + m_to.size())) {
        data.replace(at, m_from.size(), m_to);
        ++m_rewrites;
    }
    return data;
}
