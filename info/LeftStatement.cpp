#include "info/LeftStatement.h"

#include <pthread.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "app/LinuxConstants.h"
#include "info/MySqlHandles.h"
#include "platform/Command.h"

namespace {

using Clock = std::chrono::steady_clock;

// A server that does not answer within these gets no kill; the thread ends anyway.
constexpr unsigned int kKillTimeoutSeconds = 3;
// Before the second try: time for the server to count the dropped connections out.
constexpr auto kPauseBeforeRetry = std::chrono::milliseconds(250);

enum class Attempt { sent, refused, unanswered };

// The refresh's own parameters, so the kill reaches the same server as the same user. A
// session that has ended meanwhile is refused as unknown: nothing to do.
Attempt TryKills(const std::vector<unsigned long>& sessions) {
    const ConnectionPtr connection(mysql_init(nullptr));
    if (!connection) {
        return Attempt::refused;
    }
    mysql_options(connection.get(), MYSQL_OPT_CONNECT_TIMEOUT, &kKillTimeoutSeconds);
    mysql_options(connection.get(), MYSQL_OPT_READ_TIMEOUT, &kKillTimeoutSeconds);
    mysql_options(connection.get(), MYSQL_OPT_WRITE_TIMEOUT, &kKillTimeoutSeconds);
    const Clock::time_point start = Clock::now();
    if (mysql_real_connect(connection.get(), nullptr, nullptr, nullptr, nullptr, kv::kServerPort,
                           nullptr, 0) == nullptr) {
        // An answer, however it refused, came before the limit; silence ran into it.
        const bool answered = Clock::now() - start < std::chrono::seconds(kKillTimeoutSeconds);
        return answered ? Attempt::refused : Attempt::unanswered;
    }
    for (const unsigned long session : sessions) {
        const std::string kill = "KILL QUERY " + std::to_string(session);
        mysql_real_query(connection.get(), kill.data(), kill.size());
    }
    return Attempt::sent;
}

void SendKills(const std::vector<unsigned long>& sessions) {
    pthread_setname_np(pthread_self(), "kv-kill");  // for a look at the process from outside
    mysql_thread_init();
    if (TryKills(sessions) == Attempt::refused) {
        std::this_thread::sleep_for(kPauseBeforeRetry);
        TryKills(sessions);
    }
    mysql_thread_end();
}

}  // namespace

// On a helper thread that nobody waits for, bounded by the short time limits above; it uses
// nothing but its own copies, so it may outlive the refresh and the window.
void KillStatementsInBackground(std::vector<unsigned long> sessions) {
    try {
        std::thread(SendKills, std::move(sessions)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the statements run on, as they would without the kill.
    }
}

KillStatementWhenLeft::KillStatementWhenLeft(MYSQL* connection)
    : m_session(mysql_thread_id(connection)) {}

KillStatementWhenLeft::~KillStatementWhenLeft() {
    if (LeaveRequested() && m_session != 0) {
        KillStatementsInBackground({m_session});
    }
}
