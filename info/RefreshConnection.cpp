#include "info/RefreshConnection.h"

#include <string_view>

#include "app/LinuxConstants.h"
#include "info/WaitingCalls.h"

namespace {

// So that a hung server or a table locked by another session costs a box instead of a
// refresh that never ends. Reads may take long: a table scan can be slow to send its first
// row.
constexpr unsigned int kReadWriteTimeoutSeconds = 600;
constexpr std::string_view kLockWaitStatement = "SET SESSION lock_wait_timeout = 3";

}  // namespace

void LimitRefreshWaits(MYSQL* connection, unsigned int connectTimeoutSeconds) {
    mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeoutSeconds);
    mysql_options(connection, MYSQL_OPT_READ_TIMEOUT, &kReadWriteTimeoutSeconds);
    mysql_options(connection, MYSQL_OPT_WRITE_TIMEOUT, &kReadWriteTimeoutSeconds);
    AllowWaiting(connection);
}

MYSQL* ConnectToServer(MYSQL* connection) {
    return WaitingConnect(connection, nullptr, nullptr, nullptr, nullptr, kv::kServerPort, nullptr,
                          0);
}

// Sent after connecting, not as the library's initial command: a server or proxy that does
// not know the variable would fail the whole connection there.
void LimitLockWaits(MYSQL* connection) {
    WaitingQuery(connection, kLockWaitStatement.data(), kLockWaitStatement.size());
}
