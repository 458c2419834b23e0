#include "info/LeftStatement.h"

#include <string>
#include <system_error>
#include <thread>

#include "app/LinuxConstants.h"
#include "info/MySqlHandles.h"
#include "platform/Command.h"

namespace {

// A server that does not answer within these gets no kill; the thread ends anyway.
constexpr unsigned int kKillTimeoutSeconds = 3;

void SendKill(unsigned long session) {
    mysql_thread_init();
    {
        const ConnectionPtr connection(mysql_init(nullptr));
        if (connection) {
            mysql_options(connection.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kKillTimeoutSeconds);
            mysql_options(connection.get(), MYSQL_OPT_READ_TIMEOUT, &kKillTimeoutSeconds);
            mysql_options(connection.get(), MYSQL_OPT_WRITE_TIMEOUT, &kKillTimeoutSeconds);
            // The refresh's own parameters, so the kill reaches the same server as the same user.
            if (mysql_real_connect(connection.get(), nullptr, nullptr, nullptr, nullptr,
                                   kv::kServerPort, nullptr, 0) != nullptr) {
                const std::string kill = "KILL QUERY " + std::to_string(session);
                // A session that has ended meanwhile is refused as unknown: nothing to do.
                mysql_real_query(connection.get(), kill.data(), kill.size());
            }
        }
    }
    mysql_thread_end();
}

// On a helper thread that nobody waits for, bounded by the short time limits above; it uses
// nothing but its own copies, so it may outlive the refresh and the window.
void KillStatementInBackground(unsigned long session) {
    try {
        std::thread(SendKill, session).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the statement runs on, as it would without the kill.
    }
}

}  // namespace

KillStatementWhenLeft::KillStatementWhenLeft(MYSQL* connection)
    : m_session(mysql_thread_id(connection)) {}

KillStatementWhenLeft::~KillStatementWhenLeft() {
    if (LeaveRequested() && m_session != 0) {
        KillStatementInBackground(m_session);
    }
}
